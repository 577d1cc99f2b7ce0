import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, it } from 'node:test';
import type { Page, Route } from 'playwright-core';
import { en } from '../../../web/src/i18n/en.ts';
import { launchBrowser } from '../lib/browser.ts';
import { ARTIFACTS } from '../lib/paths.ts';
import { assertScreenSound } from '../lib/screenCheck.ts';
import { useDevserverAndBrowser } from '../lib/webSuite.ts';

// The look of the built interface in Chromium, on its real screens against the devserver: the
// tokens each stored choice gives, rules that are easy to get wrong, and every screen, dialog and
// menu checked for what it must show and photographed, in both themes.

type Stored = Record<string, string>;
const WAIT = { timeout: 120_000 };
const SIZE = { width: 1280, height: 820 };
const GUEST: Stored = { 'tw.guest': 'true', 'tw.guestName': JSON.stringify('Ada') };
const FRAME = ['.topbar', '.sidebar', '.user-chip'];
const ROOM = [...FRAME, '.room-head', '.invite .invite-code', '.stats', '.chat', '.controls', '.controls .btn.danger'];

describe('the look of the real screens in Chromium', () => {
  const suite = useDevserverAndBrowser();
  const shots = join(ARTIFACTS, 'look');
  before(() => mkdirSync(shots, { recursive: true }));

  /** The interface in a new tab with only `stored` in local storage when it first loads; fonts loaded. */
  async function app(stored: Stored = {}, size = SIZE, browser = suite.browser): Promise<Page> {
    const page = await browser.newPage();
    await page.setViewportSize(size);
    page.setDefaultTimeout(WAIT.timeout);
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.addInitScript((entries) => {
      if (sessionStorage.getItem('seeded')) return;
      sessionStorage.setItem('seeded', '1');
      localStorage.clear();
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, stored);
    await page.goto(suite.dev.web);
    await page.locator('.shell').waitFor(WAIT);
    await page.evaluate(() => document.fonts.ready);
    assert.deepEqual(errors, []);
    return page;
  }

  /** Opens a room named `title` from the home screen and waits until the connecting cover is gone. */
  async function openRoom(page: Page, title = 'Den'): Promise<string> {
    await page.getByPlaceholder(en.roomNamePlaceholder).fill(title);
    await page.locator('form.action-card button[type="submit"]', { hasText: en.openRoom }).click();
    await page.locator('.shell[data-view="room"] .invite-code').waitFor(WAIT);
    await page.locator('.connecting-overlay').waitFor({ state: 'detached', ...WAIT });
    return (await page.locator('.invite-code').innerText()).trim();
  }

  /** Two frames drawn: what the page changed is then on screen. */
  const drawn = (page: Page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

  async function shot(page: Page, name: string, keys: Parameters<typeof assertScreenSound>[2]): Promise<void> {
    await drawn(page);
    await assertScreenSound(page, name, keys);
    await page.screenshot({ path: join(shots, `chromium-${name}.png`) });
  }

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
      const page = await app(stored);
      const got = await page.evaluate((list) => {
        const style = getComputedStyle(document.documentElement);
        return {
          values: list.map((n) => style.getPropertyValue(n).trim()),
          attrs: ['data-theme', 'data-accent', 'data-bg'].map((a) => document.documentElement.getAttribute(a)),
        };
      }, Object.keys(want));
      assert.deepEqual(got.values, Object.values(want), name);
      assert.deepEqual(got.attrs, attrs, name);
      await page.close();
    }
  });

  it('places a context menu at the pointer without stretching it to the window edge', async () => {
    const saved = [{ room: 'QZ7K2M', secret: 'WXYV3489', title: 'Attic', lastJoined: 1 }];
    const page = await app({ ...GUEST, 'tw.rooms': JSON.stringify(saved) });
    const row = page.locator('.sidebar .channel', { hasText: 'Attic' });
    const at = (await row.boundingBox())!;
    await row.click({ button: 'right', position: { x: 20, y: 10 } });
    const box = (await page.locator('.menu.ctx').boundingBox())!;
    assert.ok(box.width < 300, JSON.stringify(box));
    assert.ok(Math.abs(box.x - (at.x + 20)) <= 2 && Math.abs(box.y - (at.y + 10)) <= 2, JSON.stringify({ at, box }));
    await shot(page, 'saved-room-menu-dark', { shows: [...FRAME, '.menu.ctx', '.menu.ctx .ctx-title'] });
    await page.close();
  });

  it('draws the background picture behind the main area in the dark theme only, and keeps the light statistics header navy', async () => {
    for (const theme of ['dark', 'light']) {
      const page = await app({ ...GUEST, 'tw.theme': theme });
      await openRoom(page);
      const got = await page.evaluate(() => {
        const hero = document.querySelector('.hero-bg')!;
        const main = hero.parentElement!.getBoundingClientRect();
        const r = hero.getBoundingClientRect();
        const th = getComputedStyle(document.querySelector('.stats th')!);
        return {
          display: getComputedStyle(hero).display,
          picture: /field-\d-[\w-]+\.webp/.test(getComputedStyle(hero).backgroundImage),
          fills: Math.abs(r.width - main.width) < 1 && Math.abs(r.height - main.height) < 1,
          th: [th.backgroundColor, th.color],
        };
      });
      if (theme === 'dark') assert.deepEqual([got.display, got.picture, got.fills], ['block', true, true], JSON.stringify(got));
      else assert.deepEqual([got.display, got.th], ['none', ['rgba(23, 32, 73, 0.9)', 'rgb(107, 114, 128)']]);
      await page.close();
    }
    const welcome = await app({ 'tw.theme': 'light' });
    assert.match(await welcome.locator('.welcome-hero').evaluate((el) => getComputedStyle(el).backgroundImage), /field-\d-[\w-]+\.webp/);
    await welcome.close();
  });

  it('narrows the control bar when the main area is 1000 pixels wide or less', async () => {
    const controls = async (size: { width: number; height: number }) => {
      const page = await app(GUEST, size);
      await openRoom(page);
      const got = await page.evaluate(() => ({
        zoom: document.documentElement.style.getPropertyValue('--ui-zoom'),
        gap: getComputedStyle(document.querySelector('.controls')!).columnGap,
        label: getComputedStyle(document.querySelector('.controls .compact .lbl')!).display,
      }));
      await assertScreenSound(page, `room at ${size.width} × ${size.height}`, { shows: ROOM });
      await page.close();
      return got;
    };
    // 1280 × 820: zoom 0.953, so the main area is 1343 − 260 − 232 = 851 pixels of the frame.
    assert.deepEqual(await controls({ width: 1280, height: 820 }), { zoom: '0.953', gap: '8px', label: 'none' });
    assert.deepEqual(await controls({ width: 1920, height: 1080 }), { zoom: '1.000', gap: '10px', label: 'block' });
  });

  it('shows the welcome and home screens, each tint, the settings and account dialogs and the account menu', async () => {
    for (const theme of ['dark', 'light']) {
      const welcome = await app({ 'tw.theme': theme });
      await shot(welcome, `welcome-${theme}`, { shows: ['.welcome', '.welcome h1', '.welcome input[type=email]', '.welcome button[type=submit]'], behind: ['.welcome-hero'] });
      await welcome.close();
      for (const bg of ['navy', 'gray', 'violet']) {
        const page = await app({ ...GUEST, 'tw.theme': theme, 'tw.bg': bg });
        await shot(page, `home-${theme}-${bg}`, { shows: [...FRAME, '.home-head h1', '.home-cards > :nth-child(1)', '.profile-card'] });
        await page.close();
      }
      const page = await app({ ...GUEST, 'tw.theme': theme, 'tw.accent': 'violet' });
      await page.locator('.user-chip').click();
      await shot(page, `account-menu-${theme}`, { shows: [...FRAME, '.menu.ctx'] });
      await page.locator('.menu.ctx > button', { hasText: en.settings }).click();
      await shot(page, `settings-${theme}`, { shows: ['.modal', '.modal h2, .modal h3'] });
      await page.keyboard.press('Escape');
      await page.locator('.modal').waitFor({ state: 'detached', ...WAIT });
      await page.locator('.user-chip').click();
      await page.locator('.menu.ctx > button', { hasText: en.signIn }).click();
      await shot(page, `account-dialog-${theme}`, { shows: ['.modal', '.modal input[type=email]', '.modal input[type=password]'] });
      await page.close();
    }
  });

  it('shows the connecting cover, then a room of two with a screen share, in both themes', async () => {
    const other = await launchBrowser();
    try {
      for (const theme of ['dark', 'light']) {
        const page = await app({ ...GUEST, 'tw.theme': theme });
        // The token's answer is held: the room stays connecting, under its cover.
        let release = () => {};
        const held = new Promise<void>((r) => (release = r));
        await page.route('**/api/token', async (route: Route) => {
          await held;
          await route.continue();
        });
        await page.getByPlaceholder(en.roomNamePlaceholder).fill('Den');
        await page.locator('form.action-card button[type="submit"]', { hasText: en.openRoom }).click();
        await page.locator('.connecting-overlay').waitFor(WAIT);
        await shot(page, `connecting-${theme}`, { shows: ['.connecting-overlay'] });
        release();
        await page.locator('.shell[data-view="room"] .invite-code').waitFor(WAIT);
        await page.locator('.connecting-overlay').waitFor({ state: 'detached', ...WAIT });
        const code = (await page.locator('.invite-code').innerText()).trim();

        const bo = await app({ 'tw.guest': 'true', 'tw.guestName': JSON.stringify('Bo'), 'tw.theme': theme }, SIZE, other);
        await bo.getByPlaceholder(en.codePlaceholder).fill(code);
        await bo.locator('form.action-card button[type="submit"]', { hasText: en.joinChannel }).click();
        await bo.locator('.shell[data-view="room"] .invite-code').waitFor(WAIT);
        await bo.getByTitle(en.shareScreen).click();
        await page.locator('.share-tile', { hasText: 'Bo' }).waitFor(WAIT);
        await page.waitForFunction(() => document.querySelector('.room-head .badge.people')?.textContent?.startsWith('2 / 6'), null, WAIT);
        await shot(page, `room-${theme}`, { shows: [...ROOM, '.share-tile', '.sidebar .members li:nth-child(2) .m-row'], behind: theme === 'dark' ? ['.hero-bg'] : [] });
        await page.locator('.sidebar .members .m-row', { hasText: 'Bo' }).click();
        await shot(page, `peer-volume-${theme}`, { shows: [...ROOM, '.m-vol'] });
        await bo.close();
        await page.close();
      }
    } finally {
      await other.dispose();
    }
  });
});
