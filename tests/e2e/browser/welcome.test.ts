import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { ARTIFACTS } from '../lib/paths.ts';
import { verifiedAccount } from '../lib/verifiedAccount.ts';
import { useDevserverAndBrowser } from '../lib/webSuite.ts';
import { PATIENCE_MS } from '../lib/patience.ts';

// The welcome screen of the built interface against the devserver.

const WAIT = { timeout: PATIENCE_MS };

describe('the welcome screen in Chromium', () => {
  const suite = useDevserverAndBrowser();
  let ann: { email: string; password: string };
  before(async () => {
    mkdirSync(join(ARTIFACTS, 'welcome'), { recursive: true });
    ann = await verifiedAccount(suite.dev.api, { email: 'ann@x.io', password: 'ann e2e passphrase', displayName: 'Ann' });
  });

  /** A fresh tab on the welcome screen; `clear` empties both storages first. */
  async function welcome(options: { clear?: boolean; size?: { width: number; height: number }; stored?: Record<string, string> } = {}): Promise<Page> {
    const page = await suite.browser.newPage();
    await page.setViewportSize(options.size ?? { width: 1280, height: 820 });
    if (options.clear !== false) {
      await page.goto(`${suite.dev.web}/favicon.png`);
      await page.evaluate((stored) => {
        localStorage.clear();
        sessionStorage.clear();
        for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
      }, options.stored ?? {});
    }
    await page.goto(suite.dev.web);
    await page.locator('.welcome, .home').first().waitFor(WAIT);
    await page.evaluate(() => document.fonts.ready);
    return page;
  }
  const form = (page: Page) => ({
    email: page.locator('.welcome input[type=email]'),
    password: page.locator('.welcome input[type=password]'),
    remember: page.locator('.welcome .remember input'),
    submit: page.locator('.welcome button[type=submit]'),
    error: page.locator('.welcome .error'),
  });
  const onHome = (page: Page) => page.locator('.home').waitFor(WAIT);

  it('sends the e-mail trimmed and in lower case, and keeps a remembered sign-in in a new tab', async () => {
    const page = await welcome();
    const f = form(page);
    assert.equal(await f.email.evaluate((e) => e === document.activeElement), true, 'the e-mail has the focus');
    assert.equal(await f.remember.isChecked(), true);
    assert.equal(await f.submit.isDisabled(), true);
    await f.email.fill('  Ann@X.io ');
    assert.equal(await f.submit.isDisabled(), true, 'no password yet');
    await f.password.fill(ann.password);
    await suite.dev.clearLog();
    await f.submit.click();
    await onHome(page);
    const login = (await suite.dev.log()).find((r) => r.path === '/api/auth/login')!;
    assert.equal((JSON.parse(login.body) as { email: string }).email, 'ann@x.io');
    await page.reload();
    await onHome(page);
    const other = await welcome({ clear: false });
    assert.equal(await other.locator('.home').count(), 1, 'a remembered session is there in a new tab');
    await page.close();
    await other.close();
  });

  it('forgets a sign-in that is not remembered, with its e-mail, once the tab is gone', async () => {
    const page = await welcome({ stored: { 'tw.lastEmail': 'ann@x.io' } });
    const f = form(page);
    assert.equal(await f.email.inputValue(), 'ann@x.io');
    await f.password.fill(ann.password);
    await f.remember.uncheck();
    await f.submit.click();
    await onHome(page);
    await page.reload();
    await onHome(page);
    const other = await welcome({ clear: false });
    const g = form(other);
    await g.email.waitFor(WAIT);
    assert.equal(await g.email.inputValue(), '');
    assert.equal(await g.remember.isChecked(), false);
    await page.close();
    await other.close();
  });

  it('says a wrong password, then locked after repeated failures', async () => {
    const who = await verifiedAccount(suite.dev.api, { email: 'lock.e2e@example.test', password: 'lock e2e passphrase', displayName: 'Lock' });
    const page = await welcome();
    const f = form(page);
    await f.email.fill(who.email);
    await f.password.fill('   ');
    assert.equal(await f.submit.isDisabled(), false, 'a password of blanks is a password');
    const seen: string[] = [];
    for (let i = 0; i < 6; i++) {
      await f.submit.click();
      await f.error.waitFor(WAIT);
      await page.waitForFunction(() => !(document.querySelector('.welcome button[type=submit]') as HTMLButtonElement).disabled, null, WAIT);
      seen.push((await f.error.textContent())!);
    }
    assert.deepEqual(seen, [...Array(5).fill('Wrong e-mail or password.'), 'Too many failed attempts. Try again in 15 minutes.']);
    assert.equal(await f.password.inputValue(), '   ', 'the typed password stays');
    await page.close();
  });

  it('relabels the whole screen when the language changes (screenshots)', async () => {
    const english = ['Welcome', 'The next-generation communication platform.', 'End-to-end encrypted voice, chat and files', 'Private messages and a friends list', 'Sign in', 'Continue as a guest'];
    const turkish = ['Hoş geldin', 'Yeni nesil iletişim platformu.', 'Uçtan uca şifreli ses, sohbet ve dosya', 'Özel mesajlaşma ve arkadaş listesi', 'Giriş yap', 'Misafir olarak devam et'];
    const page = await welcome({ stored: { 'tw.lang': '"en"' } });
    const text = () => page.locator('.welcome').innerText();
    const before = await text();
    for (const s of english) assert.ok(before.includes(s), s);
    assert.match(before, /v0\.1\.63/);
    assert.match(before, /Oskerfell · orlent GmbH/);
    await page.screenshot({ path: join(ARTIFACTS, 'welcome', 'chromium-en-1280.png') });
    await page.locator('.welcome-lang button', { hasText: 'TR' }).click();
    await page.locator('.welcome-lang button.on', { hasText: 'TR' }).waitFor(WAIT);
    const after = await text();
    for (const s of turkish) assert.ok(after.includes(s), s);
    for (const s of english) assert.ok(!after.includes(s), s);
    await page.screenshot({ path: join(ARTIFACTS, 'welcome', 'chromium-tr-1280.png') });
    await page.setViewportSize({ width: 900, height: 820 });
    assert.equal(await page.locator('.welcome-hero').isVisible(), false, 'no feature panel at 900');
    await page.screenshot({ path: join(ARTIFACTS, 'welcome', 'chromium-tr-900.png') });
    await page.close();
  });
});
