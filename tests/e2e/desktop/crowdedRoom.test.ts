import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { en } from '../../../web/src/i18n/en.ts';
import { connectToApp, type PageSession } from '../lib/cdp.ts';
import type { ChromiumPerson } from '../lib/chromiumGuest.ts';
import { CROWD_SIZES, fillRoom, fullRoomFaults, layoutOf, settledAt } from '../lib/crowdedRoom.ts';
import { startDevserver, type Devserver } from '../lib/devserver.ts';
import { ARTIFACTS } from '../lib/paths.ts';
import { throwawayUser } from '../lib/throwawayUser.ts';
import { startShell, type Shell } from '../lib/shell.ts';
import { clickOn, pressKey, shows, typeInto } from '../lib/windowScreen.ts';
import { settledScreenshot, startDisplay, waitForWindow, type Display } from '../lib/x11.ts';

// The room screen of the desktop program with the room full, in the window's own engine: the owner
// in the window, four people in Chromium, one sharing a screen. At each window size every control
// is where a click reaches it, every panel and menu opens inside the window, and nothing is wider
// than its box; the title bar stays above the interface's covers.

const OWNER = 'Ada Augusta King-Noel Lovelace';
const q = JSON.stringify;

describe('a full room in the desktop window at every window size', () => {
  const user = throwawayUser('parlune-crowd-');
  const shots = join(ARTIFACTS, 'crowded-room');
  let display: Display;
  let dev: Devserver;
  let shell: Shell;
  let page: PageSession;
  let windowId: string;
  const people: ChromiumPerson[] = [];

  const win = { evaluate: <T,>(expression: string) => page.evaluate<T>(expression, { userGesture: true }) };
  const hands = {
    click: async (x: number, y: number) => {
      for (const type of ['mousePressed', 'mouseReleased']) {
        await page.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons: type === 'mousePressed' ? 1 : 0, clickCount: 1 });
      }
    },
    escape: () => pressKey(page, 'Escape'),
  };
  /** Sizes the window as its user drags it and waits until the interface has taken the size. */
  const resize = async ({ width, height }: { width: number; height: number }) => {
    await display.x('xdotool', ['windowsize', '--sync', windowId, String(width), String(height)]);
    await settledAt(win, { width, height });
  };

  before(async () => {
    mkdirSync(shots, { recursive: true });
    display = await startDisplay();
    dev = await startDevserver();
    shell = await startShell(display, [], {
      ...user.env,
      LANG: 'en_US.UTF-8',
      LANGUAGE: 'en',
      QTWEBENGINE_CHROMIUM_FLAGS: '--use-fake-device-for-media-stream --use-fake-ui-for-media-stream',
    });
    windowId = await waitForWindow(display, 'Parlune');
    page = await connectToApp(shell.debugPort);
    await shows(page, `document.querySelector('.shell[data-view="welcome"]') !== null`, 'the welcome screen', 120_000);
    await clickOn(page, '.welcome button', en.continueGuest);
    await shows(page, `document.querySelector('.shell[data-view="home"] .home-cards') !== null`, 'the home screen', 120_000);
  });
  after(async () => {
    for (const who of people) await who.browser.dispose();
    page?.close();
    await shell?.stop();
    await dev?.stop();
    await display?.stop();
    user.remove();
  });

  it('resizes the home screen without a loop of resize observations reaching the service', async () => {
    await dev.clearLog();
    for (const size of [...CROWD_SIZES, { width: 1280, height: 820 }]) await resize(size);
    const reports = (await dev.log()).filter((r) => r.method === 'POST' && r.path === '/api/report').map((r) => r.body);
    assert.deepEqual(reports.filter((b) => /ResizeObserver/.test(b)), []);
  });

  it('keeps every control reachable and every panel and menu inside the window', async () => {
    await typeInto(page, `.profile-card input[placeholder=${q(en.namePlaceholder)}]`, OWNER);
    await typeInto(page, `input[placeholder=${q(en.roomNamePlaceholder)}]`, 'Harvest night');
    await clickOn(page, 'form.action-card button[type="submit"]', en.openRoom);
    const code = await shows<string>(page, `/^\\w{6}-\\w+$/.test(document.querySelector('.shell[data-view="room"] .invite-code')?.textContent?.trim() ?? '') && document.querySelector('.invite-code').textContent.trim()`, 'the open room', 120_000);
    people.push(...(await fillRoom(dev.web, code)));
    await shows(page, `document.querySelector('.room-head .badge.people')?.textContent?.startsWith('5 / 6')`, 'five people', 120_000);
    await shows(page, `(document.querySelector('.share-tile video')?.videoWidth ?? 0) > 0`, 'the share on the stage', 120_000);
    await clickOn(page, '.stats-toggle', en.allPeers.replace('{n}', '4'));
    await shows(page, `document.querySelector('.stats-toggle.open') !== null`, 'everyone\'s statistics', 60_000);

    const faults: string[] = [];
    for (const size of CROWD_SIZES) {
      await resize(size);
      await settledScreenshot(display, windowId, join(shots, `room-${size.width}x${size.height}-window.png`));
      faults.push(...(await fullRoomFaults(win, hands, `${size.width}×${size.height}`)));
    }
    assert.deepEqual(faults, []);
  });

  it('keeps the title bar above a dialog: its buttons and the bar itself take the pointer', async () => {
    await resize({ width: 1280, height: 820 });
    const layout = layoutOf(win);
    await clickOn(page, `.topbar-right .icon-only[title=${q(en.settings)}]`);
    await shows(page, `document.querySelector('.modal-backdrop .modal.settings') !== null`, 'the settings dialog', 60_000);
    await settledScreenshot(display, windowId, join(shots, 'room-dialog-1280x820-window.png'));
    assert.deepEqual([...(await layout.blocked('.titlebar .tb-btn')), ...(await layout.blocked('.titlebar .tb-name'))], []);
    // A press on the bar (a move of the window, had the pointer gone on) is no click on the backdrop.
    const bar = (await layout.centre('.titlebar .tb-name'))!;
    await hands.click(bar.x, bar.y);
    assert.equal(await win.evaluate('document.querySelectorAll(".modal.settings").length'), 1, 'the dialog is still open');
    await hands.escape();
    await shows(page, `document.querySelector('.modal-backdrop') === null`, 'the dialog gone', 60_000);
  });
});
