import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { before, describe, it } from 'node:test';
import { useDesktop } from '../lib/desktopSuite.ts';
import { ARTIFACTS, REPO } from '../lib/paths.ts';
import { untilInPage } from '../lib/rooms.ts';

// The menus test page in the desktop window, whose engine measures elements inside a CSS zoom
// unlike current Chromium: anchored overlays must still open at their anchors.

const MENUS_SHELL = resolve(REPO, 'build/tests/e2e/parlune_e2e_menus');

// Where the page lays out the anchors, in the zoomed frame's pixels.
const ACCOUNT = { left: 400, top: 100, right: 520, bottom: 130 };
const MICROPHONE = { left: 600, top: 200, right: 820, bottom: 236 };

describe('menus and select in the desktop window', () => {
  const desktop = useDesktop({ devserver: false, program: { binary: MENUS_SHELL, window: false } });

  before(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    await untilInPage('the window loaded the menus page', desktop.page, () => 'ui' in window, Boolean);
  });

  const click = async (x: number, y: number) => {
    for (const type of ['mousePressed', 'mouseReleased']) {
      await desktop.page.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
    }
  };
  const key = async (key: string, code: number, text?: string) => {
    await desktop.page.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code: key, windowsVirtualKeyCode: code, text });
    await desktop.page.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code: key, windowsVirtualKeyCode: code });
  };
  /** Which overlay (by selector) lies at each window point. */
  const hits = (points: Array<[number, number]>, selector: string) =>
    desktop.page.evaluate<boolean[]>(`${JSON.stringify(points)}.map(([x, y]) => !!document.elementFromPoint(x, y)?.closest(${JSON.stringify(selector)}))`);
  const shot = async (file: string) => {
    const { data } = (await desktop.page.send('Page.captureScreenshot', { format: 'png' })) as { data: string };
    writeFileSync(join(ARTIFACTS, file), Buffer.from(data, 'base64'));
  };
  const settle = () => desktop.page.evaluate('new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)))');
  /** Points just inside the top and left edges of an overlay whose corner is at (x, y), then just outside them (clear of the rounded corner). */
  const around = (x: number, y: number): Array<[number, number]> => [[x + 20, y + 3], [x + 3, y + 20], [x + 20, y - 3], [x - 3, y + 20]];

  // Each overlay with the anchor that opens it and the window point of its top-left corner.
  const overlays = [
    { name: 'menu', selector: '.menu.ctx', at: '#account', anchor: ACCOUNT, corner: (z: number) => [ACCOUNT.right * z, ACCOUNT.bottom * z + 4] as const },
    { name: 'select', selector: '[role="listbox"]', at: '#devices .select-btn', anchor: MICROPHONE, corner: (z: number) => [MICROPHONE.left * z, MICROPHONE.bottom * z + 4] as const },
  ];

  for (const zoom of [0.953, 1.5]) {
    it(`at zoom ${zoom} the account menu opens under its anchor's right edge and the select list under its button`, async () => {
      await desktop.page.evaluate(`window.ui.setZoom(${zoom})`);
      await settle();
      for (const { name, selector, at, anchor, corner } of overlays) {
        const [x, y] = [(anchor.left + 10) * zoom, (anchor.top + 10) * zoom];
        assert.deepEqual(await hits([[x, y]], at), [true], `the ${name}'s anchor lies where the page put it`);
        await click(x, y);
        await settle();
        assert.deepEqual(await hits(around(...corner(zoom)), selector), [true, true, false, false], name);
        if (zoom === 1.5) await shot(`menus-window-${name}.png`);
        await key('Escape', 27);
        await untilInPage(`Escape closed the ${name}`, desktop.page, () => document.querySelector('.menu.ctx') === null, Boolean);
      }
    });
  }

  for (const focus of ['the confirming button', 'Cancel']) {
    it(`Enter confirms once while ${focus} has the focus`, async () => {
      await desktop.page.evaluate('window.ui.setZoom(1.5); window.ui.log.length = 0; window.ui.confirm(false)');
      await untilInPage('the confirming button has the focus', desktop.page, () => document.activeElement?.className === 'btn primary', Boolean);
      if (focus === 'Cancel') await desktop.page.evaluate(`document.querySelector('.modal-actions .btn:not(.primary)').focus()`);
      else await shot('menus-window-confirm.png');
      await key('Enter', 13, '\r');
      await untilInPage('the dialog closed', desktop.page, () => document.querySelector('.modal.confirm') === null, Boolean);
      await settle();
      assert.deepEqual(await desktop.page.evaluate('window.ui.log'), ['yes', 'closed']);
    });
  }
});
