import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { createStaticServer } from '../../../devserver/src/staticFiles.ts';
import { launchBrowser } from '../lib/browser.ts';
import { ARTIFACTS, DEV_PORT, LOOK_PAGE } from '../lib/paths.ts';
import { listen } from '../lib/listen.ts';
import { buildTestPage } from '../lib/testPage.ts';

// The style gallery in Chromium: the tokens each stored choice gives, rules that are easy to get
// wrong, and screenshots of every screen.

type Stored = Record<string, string>;

describe('the look in Chromium', () => {
  let browser: Awaited<ReturnType<typeof launchBrowser>>;
  let server: ReturnType<typeof createStaticServer>;
  let origin: string;
  let built: string | undefined;

  before(async () => {
    // The desktop build's copy when there is one; a fresh one otherwise.
    let dir = LOOK_PAGE;
    if (!existsSync(join(dir, 'index.html'))) {
      built = dir = mkdtempSync(join(tmpdir(), 'parlune-look-'));
      await buildTestPage('tests/e2e/browser/pages/look', dir, `http://127.0.0.1:${DEV_PORT}`);
    }
    server = createStaticServer(dir);
    origin = `http://127.0.0.1:${await listen(server)}`;
    browser = await launchBrowser();
    mkdirSync(join(ARTIFACTS, 'look'), { recursive: true });
  });
  after(async () => {
    await browser?.dispose();
    server?.close();
    if (built) rmSync(built, { recursive: true, force: true });
  });

  /** The gallery at `view` with `stored` in local storage before any script runs. */
  async function open(view: string, stored: Stored = {}, size = { width: 1280, height: 820 }): Promise<Page> {
    const page = await browser.newPage();
    await page.setViewportSize(size);
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    // Pages of one origin share their storage: each starts from its own.
    await page.addInitScript((entries) => {
      localStorage.clear();
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, stored);
    await page.goto(`${origin}/?view=${view}`);
    await page.waitForFunction(() => 'look' in window && document.fonts.status === 'loaded' && document.querySelector('.shell'));
    assert.deepEqual(errors, []);
    return page;
  }

  const tokens = (page: Page, names: string[]) =>
    page.evaluate((list) => {
      const style = getComputedStyle(document.documentElement);
      const attrs = ['data-theme', 'data-accent', 'data-bg'].map((a) => document.documentElement.getAttribute(a));
      return { values: list.map((n) => style.getPropertyValue(n).trim()), attrs };
    }, names);

  it('gives each stored choice its tokens', async () => {
    const cases: Array<[string, Stored, Record<string, string>, (string | null)[]]> = [
      ['nothing stored', {}, { '--accent': '#c6e24b', '--accent-ink': '#141a05', '--bg': '#0a0f2b', '--panel': '#111839' }, [null, null, null]],
      ['light with lime', { 'tw.theme': 'light', 'tw.accent': 'lime' }, { '--accent': '#ffd400', '--accent-ink': '#1a1500', '--bg': '#f3f4f7' }, ['light', null, null]],
      ['light with violet', { 'tw.theme': 'light', 'tw.accent': 'violet' }, { '--accent': '#8b7bff', '--accent-ink': '#fff' }, ['light', 'violet', null]],
      ['light with gray', { 'tw.theme': 'light', 'tw.bg': 'gray' }, { '--bg': '#f1f2f3', '--panel': '#fff', '--panel-3': '#e6e7ea' }, ['light', null, 'gray']],
      ['dark with gray', { 'tw.theme': 'dark', 'tw.bg': 'gray' }, { '--bg': '#17191c', '--panel': '#232529', '--bg-rgb': '23 25 28' }, [null, null, 'gray']],
      ['"Light" and a tint of another version', { 'tw.theme': 'Light', 'tw.bg': 'plaid', 'tw.accent': 'plaid' }, { '--bg': '#0a0f2b', '--accent': '#c6e24b' }, [null, null, null]],
    ];
    for (const [name, stored, want, attrs] of cases) {
      const page = await open('base', stored);
      const got = await tokens(page, Object.keys(want));
      assert.deepEqual(got.values, Object.values(want), name);
      assert.deepEqual(got.attrs, attrs, name);
      await page.close();
    }
  });

  it('places a context menu by its coordinates without stretching it to the window edge', async () => {
    const page = await open('dialogs');
    const box = await page.locator('.menu.ctx').boundingBox();
    assert.ok(box && box.width < 300 && box.x + box.width < 1280 - 400, JSON.stringify(box));
    await page.close();
  });

  it('keeps the statistics header navy in the light theme, and hides only the main area\'s picture', async () => {
    const page = await open('room', { 'tw.theme': 'light' });
    const th = await page.locator('.stats th').first().evaluate((el) => [getComputedStyle(el).backgroundColor, getComputedStyle(el).color]);
    assert.deepEqual(th, ['rgba(23, 32, 73, 0.9)', 'rgb(107, 114, 128)']);
    assert.equal(await page.locator('main .hero-bg').evaluate((el) => getComputedStyle(el).display), 'none');
    await page.close();
    const welcome = await open('welcome', { 'tw.theme': 'light' });
    assert.match(await welcome.locator('.welcome-hero').evaluate((el) => getComputedStyle(el).backgroundImage), /field-\d-[\w-]+\.webp/);
    await welcome.close();
  });

  it('narrows the control bar when the main area is 1000 pixels wide or less', async () => {
    const controls = async (size: { width: number; height: number }) => {
      const page = await open('room', {}, size);
      const got = await page.evaluate(() => ({
        zoom: document.documentElement.style.getPropertyValue('--ui-zoom'),
        gap: getComputedStyle(document.querySelector('.controls')!).columnGap,
        label: getComputedStyle(document.querySelector('.controls .compact .lbl')!).display,
      }));
      await page.close();
      return got;
    };
    // 1280 × 820: zoom 0.953, so the main area is 1343 − 260 − 232 = 851 pixels of the frame.
    assert.deepEqual(await controls({ width: 1280, height: 820 }), { zoom: '0.953', gap: '8px', label: 'none' });
    assert.deepEqual(await controls({ width: 1920, height: 1080 }), { zoom: '1.000', gap: '10px', label: 'block' });
  });

  it('shows every screen (screenshots)', async () => {
    const shots: Array<[string, Stored]> = [];
    for (const theme of ['dark', 'light']) for (const bg of ['navy', 'gray', 'violet']) shots.push(['room', { 'tw.theme': theme, 'tw.bg': bg }]);
    shots.push(['room', { 'tw.accent': 'violet' }], ['base', { 'tw.theme': 'light', 'tw.accent': 'violet' }]);
    for (const view of ['home', 'dm', 'welcome', 'base', 'dialogs', 'settings', 'connecting', 'update', 'lightbox', 'share']) {
      shots.push([view, {}], [view, { 'tw.theme': 'light' }]);
    }
    for (const [view, stored] of shots) {
      const page = await open(view, stored);
      const name = [view, stored['tw.theme'] ?? 'dark', stored['tw.bg'] ?? 'navy', stored['tw.accent'] ?? 'lime'].join('-');
      await page.screenshot({ path: join(ARTIFACTS, 'look', `chromium-${name}.png`) });
      await page.close();
    }
  });
});
