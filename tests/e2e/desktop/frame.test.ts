import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, it } from 'node:test';
import { reloadWith } from '../lib/cdp.ts';
import { useDesktop } from '../lib/desktopSuite.ts';
import { ARTIFACTS, FRAME_SHELL } from '../lib/paths.ts';
import { screenshot, visibleWindows, waitForWindow } from '../lib/x11.ts';
import { untilPasses } from '../lib/patience.ts';
import { drawn } from '../lib/windowScreen.ts';

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

// The frame panels in the real window under a window manager: the title bar moves, maximises,
// minimises and hides the window it is drawn in.
describe('the frame panels in the desktop window', () => {
  const desktop = useDesktop({ windowManager: true, devserver: false, program: { binary: FRAME_SHELL } });
  const xdo = (...args: (string | number)[]) => desktop.display.x('xdotool', args.map(String));
  const geometry = async (): Promise<Box> => {
    const out = await xdo('getwindowgeometry', '--shell', desktop.windowId);
    const get = (k: string) => Number(out.match(new RegExp(`^${k}=(-?\\d+)`, 'm'))?.[1]);
    return { x: get('X'), y: get('Y'), width: get('WIDTH'), height: get('HEIGHT') };
  };
  const ask = (cmd: string) => desktop.page.evaluate<boolean>(`window.__PARLUNE_BRIDGE__.invoke('plugin:window|${cmd}')`);
  /** The centre of an element of the page, on the screen. */
  const onScreen = async (selector: string) => {
    const g = await geometry();
    const [x, y] = await desktop.page.evaluate<[number, number]>(`(() => {
      const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
      return [(r.left + r.width / 2) * devicePixelRatio, (r.top + r.height / 2) * devicePixelRatio];
    })()`);
    return [Math.round(g.x + x), Math.round(g.y + y)] as const;
  };
  /**
   * Waits until the window manager is done with the window: its place and size read the same for
   * half a second, as the page sees them too. Right after a maximise Qt still takes two quick
   * presses for single clicks, so a double click sent then is not one.
   */
  const settled = async () => {
    let last = '';
    let same = 0;
    await untilPasses('the window settled', async () => {
      const seen = JSON.stringify([await geometry(), await desktop.page.evaluate('[screenX, screenY, outerWidth, outerHeight]')]);
      same = seen === last ? same + 1 : 0;
      last = seen;
      return same;
    }, (n) => n >= 5);
  };
  const restoreGlyph = () => desktop.page.evaluate<boolean>(`document.querySelector('.tb-restore') !== null`);
  /** Waits until the page has drawn its panels, fonts and pictures loaded, and two frames painted. */
  const ready = () => drawn(desktop.page, `window.frame && document.querySelector('.titlebar')`, 'the frame panels');
  // The page's double clicks on the bar; each sends one toggle.
  const countDoubleClicks = () =>
    desktop.page.evaluate(`window.doubleClicks = 0;
      if (!window.counting) document.addEventListener('dblclick', (e) => e.target.closest('.titlebar') && window.doubleClicks++);
      window.counting = true`);
  const doubleClicks = () => desktop.page.evaluate<number>('window.doubleClicks');

  before(async () => {
    mkdirSync(join(ARTIFACTS, 'frame'), { recursive: true });
    await ready();
  });

  it('draws the title bar and gives the frame the rest of the window (screenshots, dark and light)', async () => {
    // The frame starts under the bar and reaches the bottom of the window.
    const got = await desktop.page.evaluate(`[document.documentElement.classList.contains('has-titlebar'),
      document.querySelector('.titlebar').getBoundingClientRect().height,
      !!document.elementFromPoint(400, 34)?.closest('.topbar'),
      !!document.elementFromPoint(40, innerHeight - 3)?.closest('.sidebar')]`);
    assert.deepEqual(got, [true, 32, true, true]);
    for (const [theme, lang] of [['dark', 'en'], ['dark', 'tr'], ['light', 'en']] as const) {
      await reloadWith(desktop.page, { 'tw.theme': theme });
      await ready();
      await desktop.page.evaluate(`window.frame.set({ lang: '${lang}' })`);
      const [x, y] = await onScreen('.members li:nth-child(2) .m-row');
      await xdo('mousemove', x, y, 'click', 1);
      await untilPasses('the volume panel opened', () => desktop.page.evaluate<boolean>(`document.querySelector('.m-vol') !== null`), Boolean);
      await xdo('mousemove', 700, 500);
      await desktop.page.evaluate('new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))');
      const file = join(ARTIFACTS, 'frame', `window-frame-${theme}-${lang}.png`);
      const colours = await untilPasses('the window painted', () => screenshot(desktop.display, desktop.windowId, file), (c) => c >= 300);
      assert.ok(colours >= 300);
    }
    await desktop.page.evaluate(`window.frame.set({ lang: 'en' })`);
  });

  it('maximises and restores once per double click on the bar, and shows the restore glyph after the resize', async () => {
    for (const expected of [true, false]) {
      await settled();
      await countDoubleClicks();
      const [x, y] = await onScreen('.tb-name');
      await xdo('mousemove', x + 120, y);
      await xdo('click', '--repeat', 2, '--delay', 80, 1);
      await untilPasses(`maximised ${expected}`, () => ask('is_maximized'), (m) => m === expected);
      await untilPasses(`the restore glyph ${expected ? 'shows' : 'is gone'}`, restoreGlyph, (r) => r === expected);
      // Once: a second toggle would have come before this question, on the same channel.
      assert.deepEqual([await doubleClicks(), await ask('is_maximized')], [1, expected]);
    }
    // The button does the same.
    await xdo('mousemove', ...(await onScreen('.tb-btn[aria-label="Maximise"]')), 'click', 1);
    await untilPasses('maximised by the button', restoreGlyph, Boolean);
    await xdo('mousemove', ...(await onScreen('.tb-btn[aria-label="Maximise"]')), 'click', 1);
    await untilPasses('restored by the button', restoreGlyph, (r) => !r);
    assert.equal(await ask('is_maximized'), false);
  });

  it('moves the window with the pointer held on the bar', async () => {
    const normal = await untilPasses('the window settled', geometry, (g) => g.width === 1280);
    const [x, y] = await onScreen('.tb-name');
    await xdo('mousemove', x + 120, y);
    await xdo('mousedown', 1);
    for (let step = 1; step <= 50; step++) await xdo('mousemove', x + 120 + step * 3, y + step * 2);
    await xdo('mouseup', 1);
    const moved = await untilPasses('the window moved with the pointer', geometry, (g) => Math.abs(g.x - normal.x - 150) <= 6 && Math.abs(g.y - normal.y - 100) <= 6);
    assert.deepEqual([moved.width, moved.height, await ask('is_maximized')], [normal.width, normal.height, false]);
  });

  it('minimises by its button', async () => {
    await xdo('mousemove', ...(await onScreen('.tb-btn[aria-label="Minimise"]')), 'click', 1);
    await untilPasses('minimised', () => ask('is_minimized'), Boolean);
    await ask('unmaximize');
    await untilPasses('shown again', () => ask('is_minimized'), (m) => !m);
    await waitForWindow(desktop.display, 'Parlune');
  });

  it('hides the window to the tray by its close button, and the program keeps running', async () => {
    await xdo('mousemove', ...(await onScreen('.tb-btn.close')), 'click', 1);
    await untilPasses('the window is hidden', () => visibleWindows(desktop.display, 'Parlune'), (ids) => ids.length === 0);
    assert.deepEqual([await ask('is_visible'), desktop.shell.child.exitCode], [false, null]);
  });
});
