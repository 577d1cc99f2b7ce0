import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { en } from '../../../web/src/i18n/en.ts';
import { useDesktop } from '../lib/desktopSuite.ts';
import { until } from '../lib/patience.ts';
import { ARTIFACTS, PANELS_PAGE, PANELS_SHELL } from '../lib/paths.ts';
import { throwawayUser } from '../lib/throwawayUser.ts';
import { untilInPage, type Evaluates } from '../lib/rooms.ts';

// The room panels' test page in the desktop window (the program variant that embeds it), in a room
// with a participant in Chromium: saving a received file into a throw-away Downloads folder, a
// shared screen in full screen, and the panels under the window's own engine.


// What the test calls of the page (browser/pages/roomPanels/main.tsx) from Chromium.
type Panels = {
  panels: {
    join(o: { invite?: string; title?: string; name: string; micOn: boolean; noise: boolean }): Promise<unknown>;
    call(op: string, ...args: unknown[]): Promise<unknown>;
    picture(name: string, size: number, hue?: number): Promise<File>;
    sendFiles(files: File[]): Promise<string[]>;
  };
};

describe('the room chat and media panels in the desktop window', () => {
  const user = throwawayUser('parlune-panels-');
  const { downloads, openedLines } = user;
  const desktop = useDesktop({
    windowManager: true,
    rooms: { built: PANELS_PAGE, ready: 'panels' },
    program: {
      binary: PANELS_SHELL,
      window: false,
      env: () => ({ ...user.env, QTWEBENGINE_CHROMIUM_FLAGS: '--use-fake-device-for-media-stream --use-fake-ui-for-media-stream' }),
    },
  });
  const win: Evaluates = { evaluate: (expression) => desktop.page.evaluate(expression, { userGesture: true }) };
  let peer: Page;

  const shot = async (file: string) => {
    const { data } = (await desktop.page.send('Page.captureScreenshot', { format: 'png' })) as { data: string };
    writeFileSync(join(ARTIFACTS, file), Buffer.from(data, 'base64'));
  };
  /** Waits until an expression holds in the window. */
  const holds = (expression: string, what: string) => untilInPage<boolean>(what, win, new Function(`return ${expression}`) as () => boolean, Boolean);
  const present = (selector: string, what: string) => holds(`!!document.querySelector(${JSON.stringify(selector)})`, what);
  /** A click in the window where the element is, as a person makes it. */
  const click = async (selector: string) => {
    const at = await desktop.page.evaluate<{ x: number; y: number } | null>(`(() => {
      const el = document.querySelector(${JSON.stringify(selector)});
      if (!el) return null;
      const r = el.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    })()`);
    assert.ok(at, `${selector} is in the window`);
    for (const type of ['mousePressed', 'mouseReleased']) {
      await desktop.page.send('Input.dispatchMouseEvent', { type, x: at.x, y: at.y, button: 'left', clickCount: 1 });
    }
  };
  const escape = () => win.evaluate(`window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))`);

  before(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    await untilInPage('the window loaded the panels page', win, () => 'panels' in window, Boolean);
    const joined = await win.evaluate<{ invite: { room: string; secret: string } } | null>(
      `window.panels.join({ title: 'Den', name: 'desk', micOn: false, noise: false })`,
    );
    assert.ok(joined, 'the window opened a room');
    peer = await desktop.rooms.page('web');
    const code = `${joined.invite.room}-${joined.invite.secret}`;
    assert.ok(await peer.evaluate((c) => (window as unknown as Panels).panels.join({ invite: c, name: 'web', micOn: false, noise: false }), code), 'the browser joined');
  });
  after(() => user.remove());

  it('saves a received file under its safe name, a second time with the time added, each shown in its folder', async () => {
    await peer.evaluate(async () => {
      const p = (window as unknown as Panels).panels;
      await p.sendFiles([await p.picture('a:b?.png', 40_000, 280)]);
      await p.call('sendChat', 'the map, as promised');
    });
    await present('.msg img.chat-img[alt="a:b?.png"]', 'the window shows the picture');
    await shot('panels-window-chat.png');
    const saved = (n: number) => holds(`window.panels.toasts.filter((t) => t === ${JSON.stringify(en.saved)}).length === ${n}`, `save ${n} is reported`);
    const started = Date.now();
    await click('.msg .link');
    await saved(1);
    await click('.msg .link');
    await saved(2);
    const names = readdirSync(downloads);
    assert.equal(names.length, 2, names.join());
    assert.ok(names.includes('a_b_.png'), names.join());
    const second = names.find((n) => n !== 'a_b_.png')!;
    const stamp = /^a_b_-([0-9a-z]+)\.png$/.exec(second);
    assert.ok(stamp, second);
    const when = parseInt(stamp[1]!, 36);
    assert.ok(when >= started - 1_000 && when <= Date.now() + 1_000, `the suffix is the time of the save: ${new Date(when).toISOString()}`);
    const sent = await peer.evaluate(async () => {
      const p = (window as unknown as Panels).panels;
      return [...new Uint8Array(await (await p.picture('a:b?.png', 40_000, 280)).arrayBuffer()).slice(0, 8)];
    });
    assert.deepEqual([...readFileSync(join(downloads, 'a_b_.png')).subarray(0, 8)], sent, 'the saved bytes are a PNG');
    assert.equal(readFileSync(join(downloads, second)).length, 40_000);
    await until('each save showed a folder', () => openedLines().length >= 2);
    assert.deepEqual(openedLines(), [downloads, downloads], 'each save showed the Downloads folder');
  });

  it('draws the emoji picker and the effects as staff in the window', async () => {
    await click('[title="Emoji"]');
    await present('.emoji-picker', 'the picker opens');
    await click('.emoji-grid button');
    await click('.emoji-grid button:nth-child(5)');
    await shot('panels-window-emoji.png');
    await escape();
    await click(`[title="${en.effects}"]`);
    await present('.effects-panel .upload', 'the effects open with the upload for the owner');
    await shot('panels-window-effects.png');
    await escape();
  });

  it('puts a shared screen in full screen and back, the enlarged view still open', async () => {
    await peer.evaluate(() => (window as unknown as Panels).panels.call('toggleShare'));
    const playing = (selector: string) => `(document.querySelector(${JSON.stringify(selector)})?.videoWidth ?? 0) > 0`;
    await holds(playing('.share-tile video'), 'the share plays in the window');
    await shot('panels-window-share.png');
    await click('.share-tile');
    await holds(playing('.share-overlay video.share-big'), 'the enlarged share plays');
    await click(`.share-bar [title="${en.fullscreen}"]`);
    // The whole enlarged view goes full screen, its video inside it: no playback controls of the engine's own.
    await holds(`document.fullscreenElement?.className === 'share-overlay' && document.fullscreenElement.querySelector('video.share-big')?.controls === false`, 'the enlarged view is in full screen');
    await shot('panels-window-share-fullscreen.png');
    await desktop.page.evaluate('document.exitFullscreen().then(() => true)');
    await holds('document.fullscreenElement === null', 'back from full screen');
    assert.equal(await desktop.page.evaluate('!!document.querySelector(".share-overlay")'), true, 'the enlarged view is still open');
    await click(`.share-bar [title="${en.close}"]`);
    await holds('!document.querySelector(".share-overlay")', 'the close button ends the enlarged view');
  });
});
