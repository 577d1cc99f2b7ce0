import assert from 'node:assert/strict';
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { connectToApp, evaluateAcrossNavigation, type PageSession } from '../lib/cdp.ts';
import { ARTIFACTS, LOOK_SHELL } from '../lib/paths.ts';
import { startShell, type Shell } from '../lib/shell.ts';
import { screenshot, startDisplay, waitForWindow, type Display } from '../lib/x11.ts';

// The style gallery in the desktop window (the program variant that embeds it): the window's own
// engine, app scheme and content policy.

describe('the look in the desktop window', () => {
  let display: Display;
  let shell: Shell;
  let page: PageSession;
  let windowId: string;

  before(async () => {
    assert.ok(existsSync(LOOK_SHELL), `${LOOK_SHELL} is missing: build it with \`ninja -C build parlune_e2e_look\``);
    mkdirSync(join(ARTIFACTS, 'look'), { recursive: true });
    display = await startDisplay();
    shell = await startShell(display, [], {}, LOOK_SHELL);
    windowId = await waitForWindow(display, 'Parlune');
    page = await connectToApp(shell.debugPort);
    await ready();
  });
  after(async () => {
    page?.close();
    await shell?.stop();
    await display?.stop();
  });

  /** Waits until the gallery (the new one, after a navigation) has drawn, its fonts and pictures loaded, and two frames painted. */
  function ready(view?: string) {
    return evaluateAcrossNavigation(
      page,
      `new Promise((resolve) => {
        const check = () => {
          const drawn = window.look && !window.leaving && (${JSON.stringify(view ?? null)} === null || window.look.view === ${JSON.stringify(view ?? null)});
          const images = [...document.images].every((i) => i.complete);
          if (drawn && images && document.readyState === 'complete' && document.fonts.status === 'loaded') {
            requestAnimationFrame(() => requestAnimationFrame(() => resolve(true)));
          } else setTimeout(check, 50);
        };
        check();
      })`,
    );
  }

  it('zooms to 0.953 at its default size, and narrows the control bar there', async () => {
    const got = await page.evaluate(`({
      size: [innerWidth, innerHeight],
      zoom: document.documentElement.style.getPropertyValue('--ui-zoom'),
      gap: getComputedStyle(document.querySelector('.controls')).columnGap,
      label: getComputedStyle(document.querySelector('.controls .compact .lbl')).display,
      narrow: document.querySelector('main').className,
    })`);
    assert.deepEqual(got, { size: [1280, 820], zoom: '0.953', gap: '8px', label: 'none', narrow: 'main-w1000' });
  });

  it('loads both font families from files the policy admits', async () => {
    const got = await page.evaluate(`(async () => {
      await Promise.all(['600 16px "Manrope Variable"', '700 16px "Bricolage Grotesque Variable"'].map((f) => document.fonts.load(f)));
      return {
        manrope: document.fonts.check('600 16px "Manrope Variable"'),
        bricolage: document.fonts.check('700 16px "Bricolage Grotesque Variable"'),
        // The width axis of the display face: a 75% heading is narrower than a 100% one.
        widths: [75, 100].map((w) => {
          const s = document.createElement('span');
          s.style.cssText = 'font: 700 40px "Bricolage Grotesque Variable"; font-stretch: ' + w + '%; position: absolute';
          s.textContent = 'Parlune rooms';
          document.body.append(s);
          const width = s.offsetWidth;
          s.remove();
          return width;
        }),
        violations: window.look.violations,
      };
    })()`);
    const { widths, ...rest } = got as { widths: number[] };
    assert.deepEqual(rest, { manrope: true, bricolage: true, violations: [] });
    assert.ok(widths[0]! < widths[1]! * 0.9, `no width axis: ${widths}`);
  });

  it('loads every picture from the app origin', async () => {
    const got = await page.evaluate(`Promise.all(window.look.pictures.map((src) => new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve([new URL(img.src).origin === location.origin, img.naturalWidth, img.naturalHeight]);
      img.onerror = () => resolve([src, 'failed']);
      img.src = src;
    })))`);
    assert.equal(await page.evaluate('location.protocol'), 'app:');
    assert.deepEqual(got, [[true, 1920, 1080], [true, 1920, 1080], [true, 1920, 1080], [true, 720, 235], [true, 738, 635]]);
  });

  it('shows every screen (screenshots)', async () => {
    const shots: Array<[string, Record<string, string>]> = [];
    for (const theme of ['dark', 'light']) for (const bg of ['navy', 'gray', 'violet']) shots.push(['room', { 'tw.theme': theme, 'tw.bg': bg }]);
    for (const view of ['home', 'dm', 'welcome', 'base', 'dialogs', 'settings', 'update']) shots.push([view, { 'tw.theme': 'dark' }], [view, { 'tw.theme': 'light' }]);
    for (const [view, stored] of shots) {
      await page.evaluate(`localStorage.clear(); Object.entries(${JSON.stringify(stored)}).forEach(([k, v]) => localStorage.setItem(k, v));
        window.leaving = true; location.search = '?view=${view}'`);
      await ready(view);
      const name = [view, stored['tw.theme'], stored['tw.bg'] ?? 'navy'].join('-');
      // The window presents a new page a little after the page has drawn it: a blank or half-made
      // frame is a few flat colours, so take it again until the gallery's shades are there.
      const file = join(ARTIFACTS, 'look', `window-${name}.png`);
      const until = Date.now() + 20_000;
      let colours = await screenshot(display, windowId, file);
      while (colours < 500 && Date.now() < until) {
        await new Promise((r) => setTimeout(r, 200));
        colours = await screenshot(display, windowId, file);
      }
      assert.ok(colours >= 500, `${name} looks blank (${colours} colours)`);
    }
  });
});
