import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { createStaticServer } from '../../../devserver/src/staticFiles.ts';
import { launchBrowser } from '../lib/browser.ts';
import { ARTIFACTS, DEV_PORT } from '../lib/paths.ts';
import { listen } from '../lib/listen.ts';
import { assertScreenSound } from '../lib/screenCheck.ts';
import { buildTestPage } from '../lib/testPage.ts';

// The frame panels in Chromium, over the sample state of their test page.

declare global {
  interface Window {
    frame: { set: (over: Record<string, unknown>) => void; log: unknown[][] };
  }
}

describe('the frame panels in Chromium', () => {
  let browser: Awaited<ReturnType<typeof launchBrowser>>;
  let server: ReturnType<typeof createStaticServer>;
  let origin: string;
  let dir: string;

  before(async () => {
    dir = mkdtempSync(join(tmpdir(), 'parlune-frame-'));
    await buildTestPage('tests/e2e/browser/pages/frame', dir, `http://127.0.0.1:${DEV_PORT}`);
    server = createStaticServer(dir);
    origin = `http://127.0.0.1:${await listen(server)}`;
    browser = await launchBrowser();
    mkdirSync(join(ARTIFACTS, 'frame'), { recursive: true });
  });
  after(async () => {
    await browser?.dispose();
    server?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  async function open(stored: Record<string, string> = {}): Promise<Page> {
    const page = await browser.newPage();
    await page.setViewportSize({ width: 1280, height: 820 });
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.addInitScript((entries) => {
      localStorage.clear();
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, stored);
    await page.goto(origin);
    await page.waitForFunction(() => 'frame' in window && document.fonts.status === 'loaded' && document.querySelector('.sidebar'));
    assert.deepEqual(errors, []);
    return page;
  }
  const set = (page: Page, over: Record<string, unknown>) => page.evaluate((o) => window.frame.set(o), over);
  const log = (page: Page) => page.evaluate(() => window.frame.log.splice(0));
  const text = (page: Page, selector: string) => page.locator(selector).first().textContent();

  it('has no title bar and leaves the page unmarked in a browser', async () => {
    const page = await open();
    assert.deepEqual(await page.evaluate(() => [document.querySelector('.titlebar'), document.documentElement.classList.contains('has-titlebar')]), [null, false]);
    // The frame then fills the whole window height.
    assert.equal(await page.evaluate(() => document.querySelector('.shell')!.getBoundingClientRect().height), 820);
    await page.close();
  });

  it('draws the chip initials and the member initials', async () => {
    const page = await open();
    const chips: Array<[string, boolean, string, string, string]> = [
      ['ada lovelace', true, 'AL', 'chip-av', 'ada lovelace'],
      ['ada', false, 'AD', 'chip-av guest', 'adaGuest'],
      ['   ', false, '?', 'chip-av guest', 'GuestGuest'],
    ];
    for (const [name, signedIn, initials, avClass, chipName] of chips) {
      await set(page, { name, signedIn });
      assert.deepEqual(
        [await text(page, '.chip-av'), await page.locator('.chip-av').getAttribute('class'), await text(page, '.chip-name')],
        [initials, avClass, chipName],
        name,
      );
    }
    assert.deepEqual(await page.locator('.members .m-ini').allTextContents(), ['AD', 'GR', '🦊 ', 'MA']);
    await page.close();
  });

  it('opens a conversation on a double click on a member, and opens one menu per right click', async () => {
    const page = await open();
    await page.locator('.members .m-row', { hasText: 'grace' }).dblclick();
    // Both clicks of the double click toggled the panel: it is closed again.
    assert.deepEqual([await log(page), await page.locator('.m-vol').count()], [[['peerDm', 'g']], 0]);
    await page.locator('.members .m-row', { hasText: 'grace' }).click({ button: 'right' });
    await page.keyboard.press('Escape');
    await page.locator('.channel', { hasText: 'Study hall' }).click({ button: 'right' });
    await page.keyboard.press('Escape');
    await page.locator('.side-head').click({ button: 'right' });
    assert.deepEqual(await log(page), [['peerMenu', 'anchor', 'g'], ['roomMenu', 'anchor', 'ZT8W3N'], ['sectionMenu', 'anchor', 'rooms']]);
    await page.close();
  });

  it('ignores clicks on saved rooms while a room is connecting, but still forgets one', async () => {
    const page = await open();
    await set(page, { busy: true });
    const study = page.locator('.channel', { hasText: 'Study hall' });
    await study.click();
    await study.hover();
    await study.locator('.ch-remove').click();
    assert.deepEqual(await log(page), [['remove', 'ZT8W3N']]);
    await set(page, { busy: false });
    await page.locator('.channel', { hasText: 'board games' }).click();
    assert.deepEqual(await log(page), [['select', 'P2LM04']]);
    await page.close();
  });

  it('mutes a member for me and gives back the 40 % it had', async () => {
    const page = await open();
    await page.locator('.members .m-row', { hasText: 'grace' }).click();
    const mute = page.locator('.m-vol .icon-only');
    const state = async () => [await mute.getAttribute('title'), await text(page, '.volval'), await page.locator('.m-vol input').inputValue()];
    assert.deepEqual(await state(), ['Mute for me', '40%', '40']);
    await mute.click();
    assert.deepEqual(await state(), ['Unmute for me', '0%', '0']);
    await mute.click();
    assert.deepEqual(await state(), ['Mute for me', '40%', '40']);
    assert.deepEqual(await log(page), [['volume', 'g', 0], ['volume', 'g', 0.4]]);
    await page.close();
  });

  it('shows no bell when signed out, and a bell without a count at zero', async () => {
    const page = await open();
    const bell = async () => [await page.locator('.bell').count(), await page.locator('.bell b').count()];
    assert.deepEqual(await bell(), [1, 1]);
    await set(page, { pending: 0 });
    assert.deepEqual(await bell(), [1, 0]);
    await set(page, { pending: null, signedIn: false });
    assert.deepEqual(await bell(), [0, 0]);
    await page.close();
  });

  it('opens the account menu under the chip with the items of a guest', async () => {
    const page = await open();
    await set(page, { signedIn: false, name: 'ada' });
    await page.locator('.user-chip').click();
    await page.locator('.menu.ctx').waitFor();
    assert.deepEqual(await page.locator('.menu.ctx > button').allTextContents(), ['Sign in', 'Sign up', 'Settings', 'Leave guest mode']);
    const [chip, menu] = await Promise.all(['.user-chip', '.menu.ctx'].map((s) => page.locator(s).boundingBox()));
    // Under the chip, at its right edge as far as the window lets it.
    assert.ok(menu!.y >= chip!.y + chip!.height - 1 && menu!.y <= chip!.y + chip!.height + 12, JSON.stringify({ chip, menu }));
    assert.ok(menu!.x <= chip!.x + chip!.width && menu!.x + menu!.width >= chip!.x + chip!.width - 1, JSON.stringify({ chip, menu }));
    await page.close();
  });

  it('shows the top bar and the sidebar in both themes and languages, and a guest\'s top bar in the lobby', async () => {
    for (const [theme, lang] of [['dark', 'en'], ['dark', 'tr'], ['light', 'en']] as const) {
      const page = await open({ 'tw.theme': theme });
      await set(page, { lang });
      await page.locator('.members .m-row', { hasText: 'grace' }).click();
      await page.locator('.m-vol').waitFor();
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      await assertScreenSound(page, `frame, ${theme}, ${lang}`, {
        shows: ['.topbar', '.sidebar', '.user-chip', '.topbar .tab', '.sidebar .members .m-row', '.m-vol', '.sidebar .side-foot'],
      });
      await page.screenshot({ path: join(ARTIFACTS, 'frame', `chromium-frame-${theme}-${lang}.png`) });
      await page.locator('.topbar').screenshot({ path: join(ARTIFACTS, 'frame', `chromium-topbar-${theme}-${lang}.png`) });
      await page.locator('.sidebar').screenshot({ path: join(ARTIFACTS, 'frame', `chromium-sidebar-${theme}-${lang}.png`) });
      await page.close();
    }
    // A guest in the lobby: no room tab, no conversations, no bell.
    const page = await open();
    await set(page, { inRoom: false, status: 'idle', dmTabs: [], dmWith: null, signedIn: false, pending: null, name: '' });
    await assertScreenSound(page, 'a guest\'s top bar', { shows: ['.topbar', '.user-chip'] });
    assert.equal(await page.locator('.topbar .tab').count(), 0);
    await page.locator('.topbar').screenshot({ path: join(ARTIFACTS, 'frame', 'chromium-topbar-guest.png') });
    await page.close();
  });
});
