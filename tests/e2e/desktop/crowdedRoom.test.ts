import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { en } from '../../../web/src/i18n/en.ts';
import { tr } from '../../../web/src/i18n/tr.ts';
import type { ChromiumPerson } from '../lib/chromiumGuest.ts';
import { CROWD_SIZES, fillRoom, fullRoomFaults, headContrasts, layoutOf, ownSettings, settledAt } from '../lib/crowdedRoom.ts';
import { useDesktop } from '../lib/desktopSuite.ts';
import { SMALL_SHARES } from '../lib/devserver.ts';
import { ARTIFACTS } from '../lib/paths.ts';
import { PATIENCE_MS } from '../lib/patience.ts';
import { throwawayUser } from '../lib/throwawayUser.ts';
import { clickOn, pressKey, shows, typeInto } from '../lib/windowScreen.ts';
import { settledScreenshot } from '../lib/x11.ts';

// The room screen of the desktop program with the room full, in the window's own engine: the owner
// in the window, four people in Chromium, one sharing a screen. At each window size every control
// is where a click reaches it, every panel and menu opens inside the window, and nothing is wider
// than its box; the title bar stays above the interface's covers.

const OWNER = 'Ada Augusta King-Noel Lovelace';
const q = JSON.stringify;

describe('a full room in the desktop window at every window size', () => {
  const user = throwawayUser('parlune-crowd-');
  const shots = join(ARTIFACTS, 'crowded-room');
  const desktop = useDesktop({
    devserver: { shareSize: SMALL_SHARES },
    program: {
      env: () => ({
        ...user.env,
        LANG: 'en_US.UTF-8',
        LANGUAGE: 'en',
        QTWEBENGINE_CHROMIUM_FLAGS: '--use-fake-device-for-media-stream --use-fake-ui-for-media-stream',
      }),
    },
  });
  const people: ChromiumPerson[] = [];

  const win = { evaluate: <T,>(expression: string) => desktop.page.evaluate<T>(expression, { userGesture: true }) };
  const hands = {
    click: async (x: number, y: number) => {
      for (const type of ['mousePressed', 'mouseReleased']) {
        await desktop.page.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons: type === 'mousePressed' ? 1 : 0, clickCount: 1 });
      }
    },
    escape: () => pressKey(desktop.page, 'Escape'),
  };
  /** Sizes the window as its user drags it and waits until the interface has taken the size. */
  const resize = async ({ width, height }: { width: number; height: number }) => {
    await desktop.display.x('xdotool', ['windowsize', '--sync', desktop.windowId, String(width), String(height)]);
    await settledAt(win, { width, height });
  };
  const shot = (name: string) => settledScreenshot(desktop.display, desktop.windowId, join(shots, name));

  before(async () => {
    mkdirSync(shots, { recursive: true });
    await shows(desktop.page, `document.querySelector('.shell[data-view="welcome"]') !== null`, 'the welcome screen', PATIENCE_MS);
    await clickOn(desktop.page, '.welcome button', en.continueGuest);
    await shows(desktop.page, `document.querySelector('.shell[data-view="home"] .home-cards') !== null`, 'the home screen', PATIENCE_MS);
  });
  after(async () => {
    for (const who of people) await who.browser.dispose();
    user.remove();
  });

  it('resizes the home screen without a loop of resize observations reaching the service', async () => {
    await desktop.dev.clearLog();
    for (const size of [...CROWD_SIZES, { width: 1280, height: 820 }]) await resize(size);
    const reports = (await desktop.dev.log()).filter((r) => r.method === 'POST' && r.path === '/api/report').map((r) => r.body);
    assert.deepEqual(reports.filter((b) => /ResizeObserver/.test(b)), []);
  });

  it('keeps every control reachable and every panel and menu inside the window', async () => {
    await typeInto(desktop.page, `.profile-card input[placeholder=${q(en.namePlaceholder)}]`, OWNER);
    await typeInto(desktop.page, `input[placeholder=${q(en.roomNamePlaceholder)}]`, 'Harvest night');
    await clickOn(desktop.page, 'form.action-card button[type="submit"]', en.openRoom);
    const code = await shows<string>(desktop.page, `/^\\w{6}-\\w+$/.test(document.querySelector('.shell[data-view="room"] .invite-code')?.textContent?.trim() ?? '') && document.querySelector('.invite-code').textContent.trim()`, 'the open room', PATIENCE_MS);
    people.push(...(await fillRoom(desktop.dev.web, code)));
    await shows(desktop.page, `document.querySelector('.room-head .badge.people')?.textContent?.startsWith('5 / 6')`, 'five people', PATIENCE_MS);
    await shows(desktop.page, `(document.querySelector('.share-tile video')?.videoWidth ?? 0) > 0`, 'the share on the stage', PATIENCE_MS);
    await clickOn(desktop.page, '.stats-toggle', en.allPeers.replace('{n}', '4'));
    await shows(desktop.page, `document.querySelector('.stats-toggle.open') !== null`, 'everyone\'s statistics', PATIENCE_MS);

    const faults: string[] = [];
    for (const size of CROWD_SIZES) {
      await resize(size);
      await shot(`room-${size.width}x${size.height}-window.png`);
      faults.push(...(await fullRoomFaults(win, hands, size)));
    }
    assert.deepEqual(faults, []);
  });

  it('keeps the title bar above a dialog: its buttons and the bar itself take the pointer', async () => {
    await resize({ width: 1280, height: 820 });
    const layout = layoutOf(win);
    await clickOn(desktop.page, `.topbar-right .icon-only[title=${q(en.settings)}]`);
    await shows(desktop.page, `document.querySelector('.modal-backdrop .modal.settings') !== null`, 'the settings dialog', PATIENCE_MS);
    await shot('room-dialog-1280x820-window.png');
    assert.deepEqual([...(await layout.blocked('.titlebar .tb-btn')), ...(await layout.blocked('.titlebar .tb-name'))], []);
    // A press on the bar (a move of the window, had the pointer gone on) is no click on the backdrop.
    const bar = (await layout.centre('.titlebar .tb-name'))!;
    await hands.click(bar.x, bar.y);
    assert.equal(await win.evaluate('document.querySelectorAll(".modal.settings").length'), 1, 'the dialog is still open');
    await hands.escape();
    await shows(desktop.page, `document.querySelector('.modal-backdrop') === null`, 'the dialog gone', PATIENCE_MS);
  });

  // Last: it leaves the owner in Turkish and the light theme.
  it('holds with moderation tags and push-to-talk on, then in Turkish and the light theme', async () => {
    const faults: string[] = [];
    for (const [turkish, state] of [[false, 'ptt'], [true, 'ptt-tr-light']] as const) {
      await ownSettings(win, hands, turkish);
      for (const size of CROWD_SIZES) {
        await resize(size);
        const name = `room-${state}-${size.width}x${size.height}`;
        await shot(`${name}-window.png`);
        faults.push(...(await fullRoomFaults(win, hands, size, () => shot(`${name}-emoji-window.png`))).map((f) => `${state}, ${f}`));
      }
    }
    assert.deepEqual(faults, []);
  });

  it('keeps the room head and the warn tone readable in the light theme and over each picture', async () => {
    await resize({ width: 1920, height: 1080 });
    // A persistent room, for the head's badge of it.
    await clickOn(desktop.page, `.room-head > .icon-only[title=${q(tr.roomSettings)}]`);
    await clickOn(desktop.page, '.modal [role="switch"]');
    await shows(desktop.page, `document.querySelector('.room-head .badge.persistent') !== null`, 'the persistent room', PATIENCE_MS);
    await hands.escape();
    await shows(desktop.page, `document.querySelector('.modal-backdrop') === null`, 'the dialog gone', PATIENCE_MS);
    await desktop.page.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: 0, y: 0 });
    const screenshot = async () => Buffer.from(((await desktop.page.send('Page.captureScreenshot', { format: 'png' })) as { data: string }).data, 'base64');
    const measured = await headContrasts(win, hands, screenshot, (where) => shot(`room-head-${where}-window.png`));
    writeFileSync(join(shots, 'room-head-contrast-window.json'), JSON.stringify(measured.seen, null, 2));
    assert.deepEqual(measured.low, []);
  });
});
