import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { launchBrowser } from '../lib/browser.ts';
import { ARTIFACTS } from '../lib/paths.ts';
import { startRoomHarness, type RoomHarness } from '../lib/rooms.ts';
import { PATIENCE_MS } from '../lib/patience.ts';

// The account, settings and bug-report dialogs in Chromium over the page's real services and the
// devserver; the codes come from the devserver's mail log.

declare global {
  interface Window {
    dialogs: {
      open(kind: 'settings' | 'account' | 'report', mode?: string): void;
      lang(lang: 'en' | 'tr'): void;
      join(title: string): Promise<{ room: string; secret: string } | null>;
      joinSaved(code: string): Promise<string | null>;
      leave(): Promise<void>;
      pullRooms(): Promise<Array<{ room: string; secret: string }> | null>;
      account: { logout(): Promise<void>; login(email: string, password: string): Promise<unknown>; register(fields: object): Promise<void> };
      state(): { user: { email?: string; displayName?: string } | null; status: string };
      done: string[];
      toasts: string[];
    };
  }
}

const PASSWORD = 'dialog e2e passphrase';
const SHOTS = join(ARTIFACTS, 'dialogs');
/** The desktop window's size. */
const WINDOW = { width: 1280, height: 820 };
let h: RoomHarness;

/** A fresh page of the dialogs host with `stored` in its local storage (pages of one browser share it). */
async function fresh(stored: Record<string, string> = {}): Promise<Page> {
  const page = await h.page('dialogs');
  await page.setViewportSize(WINDOW);
  await page.evaluate((entries) => {
    localStorage.clear();
    sessionStorage.clear();
    for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
  }, stored);
  await page.reload();
  await page.waitForFunction(() => 'dialogs' in window && document.fonts.status === 'loaded');
  return page;
}

const lastCode = (to: string, purpose: string) => {
  const code = h.dev.accounts.mail.filter((m) => m.to === to && m.purpose === purpose).at(-1)?.code;
  assert.ok(code, `no ${purpose} code for ${to}`);
  return code;
};
const mailCount = () => h.dev.accounts.mail.length;
const api = () => `http://127.0.0.1:${(h.dev.server.address() as { port: number }).port}`;

const open = (page: Page, kind: 'settings' | 'account' | 'report', mode?: string) =>
  page.evaluate(([k, m]) => window.dialogs.open(k as 'account', m), [kind, mode] as const);
const field = (page: Page, label: string) => page.locator('.modal').getByLabel(label, { exact: true });
const heading = (page: Page) => page.locator('.modal h2').textContent();
const submit = (page: Page) => page.locator('.modal form button[type="submit"]').click();
const done = (page: Page, n: number) => page.waitForFunction((count) => window.dialogs.done.length >= count, n, { timeout: PATIENCE_MS });
const doneList = (page: Page) => page.evaluate(() => window.dialogs.done);
const userEmail = (page: Page) => page.evaluate(() => window.dialogs.state().user?.email ?? null);
/** Two painted frames, so a screenshot shows what was just drawn. */
const painted = (page: Page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
const shot = async (page: Page, name: string) => {
  await painted(page);
  await page.screenshot({ path: join(SHOTS, `${name}-chromium.png`) });
};

/** An account registered and verified through the service, signed in on `page`. */
async function signedIn(page: Page, email: string, displayName: string): Promise<void> {
  await page.evaluate(([e, p, n]) => window.dialogs.account.register({ email: e, password: p, displayName: n, firstName: n, lastName: 'E2e' }), [email, PASSWORD, displayName]);
  await open(page, 'account', 'login');
  await field(page, 'E-mail').fill(email);
  await field(page, 'Password').fill(PASSWORD);
  await submit(page);
  // The lead appears once the fresh code went out.
  await page.locator('.modal .lead').waitFor();
  await field(page, '6-digit code').fill(lastCode(email, 'verify'));
  await submit(page);
  await done(page, 1);
}

describe('the account, settings and bug-report dialogs in Chromium', () => {
  before(async () => {
    mkdirSync(SHOTS, { recursive: true });
    h = await startRoomHarness({ page: 'tests/e2e/browser/pages/dialogs', ready: 'dialogs' });
  });
  after(async () => {
    await h?.stop();
  });

  it('lists the devices unnamed with the hint before the microphone permission, and by name after it', async () => {
    // A browser that asks before it gives the microphone, unlike the harness's.
    const url = await (async () => {
      const probe = await h.page('origin');
      const address = probe.url();
      await probe.close();
      return address;
    })();
    const asking = await launchBrowser([], ['--use-fake-ui-for-media-stream']);
    try {
      for (const theme of ['dark', 'light']) {
        const page = await asking.newPage();
        await page.setViewportSize(WINDOW);
        await page.goto(url);
        await page.evaluate((th) => {
          localStorage.clear();
          localStorage.setItem('tw.theme', th);
          localStorage.setItem('tw.micId', 'no-such-device');
        }, theme);
        await page.reload();
        await page.waitForFunction(() => 'dialogs' in window && document.fonts.status === 'loaded');
        await open(page, 'settings');
        await page.locator('.set-note').waitFor();
        assert.equal(await page.locator('.set-note').textContent(), 'Device names appear after the first microphone permission.');
        const mic = page.getByRole('button', { name: 'Microphone', exact: true });
        assert.equal(await mic.textContent(), 'System default', 'an unknown microphone shows the system default');
        await mic.click();
        const unnamed = await page.locator('.select-menu [role="option"]').allTextContents();
        assert.ok(unnamed.slice(1).every((l, i) => l === `Microphone ${i + 1}`), JSON.stringify(unnamed));
        await mic.click();
        await shot(page, `settings-${theme}-device-hint`);
        await page.locator('.set-body').evaluate((body) => (body.scrollTop = 1e6));
        await shot(page, `settings-${theme}-appearance`);
        if (theme === 'light') {
          await asking.grantPermissions(['microphone'], { origin: new URL(url).origin });
          await page.evaluate(() => window.dialogs.open('report'));
          await open(page, 'settings');
          await page.waitForFunction(() => document.querySelector('.set-note') === null, null, { timeout: PATIENCE_MS });
          await mic.click();
          const named = await page.locator('.select-menu [role="option"]').allTextContents();
          assert.equal(named[0], 'System default');
          assert.ok(named.length > 1 && named.slice(1).every((l) => l && !/^Microphone \d/.test(l)), JSON.stringify(named));
          await shot(page, 'settings-light-device-list');
        }
        await page.close();
      }
    } finally {
      await asking.dispose();
    }
  });

  it('registers, verifies with the mailed code and is signed in; letters never enter the code; an empty handle is not sent', async () => {
    for (const lang of ['tr', 'en'] as const) {
      const email = `reg.${lang}@example.test`;
      const page = await fresh();
      await page.evaluate((l) => window.dialogs.lang(l), lang);
      await open(page, 'account', 'register');
      if (lang === 'tr') {
        await shot(page, 'account-register-tr');
        await page.close();
        continue;
      }
      await field(page, 'First name').fill('Ada');
      await field(page, 'Last name').fill('Lovelace');
      await field(page, 'Display name').fill('Ada');
      await field(page, 'E-mail').fill(`  ${email.toUpperCase()} `.trim());
      await field(page, 'Password').fill(PASSWORD);
      await field(page, 'Repeat password').fill(`${PASSWORD}!`);
      await submit(page);
      assert.equal(await page.locator('.modal .error').textContent(), 'The passwords do not match.');
      await field(page, 'Repeat password').fill(PASSWORD);
      await shot(page, 'account-register-en');
      const sent = h.dev.log.all().length;
      await submit(page);
      await page.locator('.modal input.code').waitFor();
      const register = h.dev.log.all().slice(sent).find((r) => r.path === '/api/auth/register');
      const body = JSON.parse(register!.body) as Record<string, unknown>;
      assert.equal(body.email, email);
      assert.equal('handle' in body, false, 'an empty handle is left out');
      assert.equal(await page.locator('.modal .lead').textContent(), `We sent a code to ${email}. Check your inbox and spam folder.`);
      await page.locator('.modal input.code').pressSequentially('ab1 2c3-4d5x6y7');
      assert.equal(await page.locator('.modal input.code').inputValue(), '123456');
      await page.locator('.modal input.code').fill('');
      await page.locator('.modal input.code').pressSequentially(lastCode(email, 'verify'));
      await shot(page, 'account-verify-en');
      await submit(page);
      await done(page, 1);
      assert.deepEqual(await doneList(page), ['login']);
      assert.equal(await userEmail(page), email);
      await page.close();
    }
  });

  it('moves an unverified sign-in to the code it asked for, and signs in with it', async () => {
    const email = 'unverified@example.test';
    const page = await fresh();
    await page.evaluate(([e, p]) => window.dialogs.account.register({ email: e, password: p, displayName: 'Una', firstName: '', lastName: '' }), [email, PASSWORD]);
    const before = mailCount();
    await open(page, 'account', 'login');
    await field(page, 'E-mail').fill(email);
    await field(page, 'Password').fill(PASSWORD);
    await submit(page);
    await page.locator('.modal input.code').waitFor();
    await page.waitForFunction(() => document.querySelector('.modal .lead') !== null);
    assert.equal(await heading(page), 'Verify your e-mail');
    assert.equal(await page.locator('.modal .lead').textContent(), `We sent a code to ${email}. Check your inbox and spam folder.`);
    assert.equal(await page.locator('.modal .error').count(), 0);
    assert.equal(mailCount(), before + 1, 'the dialog asked for a fresh code');
    await page.locator('.modal input.code').fill(lastCode(email, 'verify'));
    await submit(page);
    await done(page, 1);
    assert.equal(await userEmail(page), email);
    await page.close();
  });

  it('resets a forgotten password with the mailed code', async () => {
    const email = 'forgot@example.test';
    const page = await fresh();
    await signedIn(page, email, 'Fo');
    await page.evaluate(() => window.dialogs.account.logout());
    await open(page, 'account', 'login');
    await field(page, 'E-mail').fill(email);
    await page.getByRole('button', { name: 'Forgot password?' }).click();
    await submit(page);
    await page.locator('.modal input.code').waitFor();
    assert.equal(await page.locator('.modal .lead').textContent(), `We sent a code to ${email}. Check your inbox and spam folder.`);
    await page.locator('.modal input.code').fill(lastCode(email, 'reset'));
    await field(page, 'New password').fill('a reset passphrase');
    await field(page, 'Repeat password').fill('a reset passphrase');
    await submit(page);
    await done(page, 2);
    assert.equal(await userEmail(page), email);
    await page.evaluate(() => window.dialogs.account.logout());
    assert.equal(await page.evaluate((e) => window.dialogs.account.login(e, 'a reset passphrase').then(() => 'in'), email), 'in');
    await page.close();
  });

  it('changes the password with a code, and the saved rooms still open afterwards', async () => {
    const email = 'password@example.test';
    const page = await fresh();
    await signedIn(page, email, 'Pa');
    const joined = await page.evaluate(() => window.dialogs.join('Sealed den'));
    assert.ok(joined, 'the room opened');
    await page.evaluate(() => window.dialogs.leave());
    await open(page, 'account', 'password');
    await field(page, 'Current password').fill(PASSWORD);
    await field(page, 'New password').fill('the second passphrase');
    await field(page, 'Repeat password').fill('the second passphrase');
    await submit(page);
    await page.locator('.modal input.code').waitFor();
    await page.locator('.modal input.code').fill(lastCode(email, 'password'));
    await submit(page);
    await done(page, 2);

    // Another machine: nothing stored, signed in with the new password, the rooms come back and open.
    const other = await fresh();
    await other.evaluate((e) => window.dialogs.account.login(e, 'the second passphrase'), email);
    const pulled = await other.evaluate(() => window.dialogs.pullRooms());
    assert.deepEqual(pulled?.map((r) => [r.room, r.secret]), [[joined.room, joined.secret]]);
    await other.waitForFunction((code) => JSON.stringify(localStorage).includes(code), joined.room, { timeout: PATIENCE_MS });
    assert.equal(await other.evaluate((code) => window.dialogs.joinSaved(code), joined.room), joined.room);
    await other.evaluate(() => window.dialogs.leave());
    await other.close();
    await page.close();
  });

  it('changes the e-mail address with a code sent to the new one, then deletes the account and is signed out', async () => {
    const email = 'old.address@example.test';
    const page = await fresh();
    await signedIn(page, email, 'Em');
    await open(page, 'account', 'email');
    await field(page, 'New e-mail').fill('New.Address@example.test');
    await field(page, 'Password').fill(PASSWORD);
    await submit(page);
    await page.locator('.modal input.code').waitFor();
    await page.locator('.modal input.code').fill(lastCode('new.address@example.test', 'email'));
    await submit(page);
    await done(page, 2);
    assert.equal(await userEmail(page), 'new.address@example.test');

    await open(page, 'account', 'profile');
    await page.locator('.modal .photo-row').waitFor();
    await shot(page, 'account-profile-en');
    // A picture through the crop dialog: saved, it shows at once and the info line says so.
    const png = Buffer.from(
      await page.evaluate(() => {
        const canvas = Object.assign(document.createElement('canvas'), { width: 300, height: 200 });
        const g = canvas.getContext('2d')!;
        g.fillStyle = '#3a7';
        g.fillRect(0, 0, 300, 200);
        return canvas.toDataURL('image/png').split(',')[1]!;
      }),
      'base64',
    );
    await page.locator('.modal input[type="file"]').setInputFiles({ name: 'me.png', mimeType: 'image/png', buffer: png });
    await page.getByRole('button', { name: 'Use photo' }).click();
    await page.locator('.modal .hint.info').waitFor({ timeout: PATIENCE_MS });
    assert.equal(await page.locator('.modal .hint.info').textContent(), 'Photo saved.');
    assert.equal(await page.locator('.modal .photo-row .avatar-lg img').count(), 1);
    assert.equal(await page.getByRole('button', { name: 'Remove photo' }).count(), 1);
    await open(page, 'account', 'delete');
    await field(page, 'Password').fill(PASSWORD);
    await submit(page);
    await done(page, 3);
    assert.deepEqual(await doneList(page), ['login', 'email', 'delete']);
    assert.equal(await page.evaluate(() => window.dialogs.state().user), null);
    await page.close();
  });

  it('puts the gate marker at 50 percent for −45 dB, and the meter moves in a room with the fake microphone', async () => {
    const page = await fresh({ 'tw.gateDb': '-45' });
    await open(page, 'settings');
    const marker = await page.evaluate(() => {
      const meter = document.querySelector('.gate-meter')!.getBoundingClientRect();
      const b = document.querySelector('.gate-meter > b')!.getBoundingClientRect();
      return Math.round(((b.left + b.width / 2 - meter.left) / meter.width) * 100);
    });
    assert.equal(marker, 50);
    assert.equal(await page.locator('.gate-meter > i').evaluate((el) => (el as HTMLElement).style.width), '0%', 'outside a room the meter stays empty');
    assert.ok(await page.evaluate(() => window.dialogs.join('Meter room')));
    await page.waitForFunction(() => parseFloat((document.querySelector('.gate-meter > i') as HTMLElement).style.width) > 0, null, { timeout: PATIENCE_MS });
    await page.evaluate(() => window.dialogs.leave());
    await page.close();
  });

  it('sets the accent with a swatch, which survives a reload', async () => {
    const page = await fresh();
    await open(page, 'settings');
    await page.locator('.swatch:not(.dark)[aria-label="Violet"]').click();
    assert.equal(await page.evaluate(() => document.documentElement.getAttribute('data-accent')), 'violet');
    await page.reload();
    await page.waitForFunction(() => 'dialogs' in window);
    assert.equal(await page.evaluate(() => document.documentElement.getAttribute('data-accent')), 'violet');
    await open(page, 'settings');
    assert.equal(await page.locator('.swatch.on:not(.dark)').getAttribute('aria-label'), 'Violet');
    await page.close();
  });

  it('sends 4,000 characters of feedback whole, and keeps the text of a report refused for too many', async () => {
    const page = await fresh();
    const text = 'ğ'.repeat(1999) + ' and more' + 'x'.repeat(1992);
    assert.equal(text.length, 4000);
    await open(page, 'report');
    await page.locator('.modal textarea').fill(`${text}beyond`);
    assert.equal((await page.locator('.modal textarea').inputValue()).length, 4000, 'the input stops at 4,000');
    await page.locator('.modal textarea').fill(text);
    await shot(page, 'report-en');
    await page.getByRole('button', { name: 'Send report' }).click();
    await page.waitForFunction(() => window.dialogs.toasts.length === 1);
    const kept = (await (await fetch(`${api()}/__feedback`)).json()) as Array<Record<string, string>>;
    assert.equal(kept.at(-1)!.message, text);
    assert.match(kept.at(-1)!.platform, /^web Linux.* en-US$/);

    // The allowance of reports without a session is used up by now or by these.
    for (let i = 0; i < 5; i++) {
      await page.evaluate((base) => fetch(`${base}/api/feedback`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ message: 'm', version: 'v', platform: 'p', context: 'c' }) }), api());
    }
    await open(page, 'report');
    await page.locator('.modal textarea').fill('Refused, but kept.');
    await page.getByRole('button', { name: 'Send report' }).click();
    await page.locator('.modal .error').waitFor();
    assert.equal(await page.locator('.modal .error').textContent(), 'Too many attempts. Try again in a while.');
    assert.equal(await page.locator('.modal textarea').inputValue(), 'Refused, but kept.');
    await shot(page, 'report-rate-limited-en');
    await page.close();
  });
});
