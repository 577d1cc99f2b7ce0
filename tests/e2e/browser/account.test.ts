import assert from 'node:assert/strict';
import { afterEach, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { useDevserverAndBrowser } from '../lib/webSuite.ts';
import { openWithWebModules } from '../lib/webModules.ts';

const PAGE_ENTRY = fileURLToPath(new URL('./pages/account.ts', import.meta.url));
const PASSWORD = 'first e2e passphrase';
const NEW_PASSWORD = 'second e2e passphrase';
const ROOM = { room: 'QZ7K2M', secret: 'WXYV3489', title: 'Plaintext title nobody else reads' };

// Calls an export of the bundled page; arguments and results cross as JSON.
const run = (page: Page, name: string, ...args: unknown[]) =>
  page.evaluate(([n, a]) => (window as any).accountPage[n as string](...(a as unknown[])), [name, args] as const) as Promise<any>;

/** Calls an operation of the page's account service. */
const op = (page: Page, name: string, ...args: unknown[]) =>
  page.evaluate(([n, a]) => (window as any).accountPage.account[n as string](...(a as unknown[])), [name, args] as const);

describe('accounts from Chromium', () => {
  const suite = useDevserverAndBrowser();
  const errors: string[] = [];
  // Every page runs the whole interface besides the bundled modules, and the pages share one
  // local storage: a page left open follows the next case's sign-in and syncs its rooms alongside.
  const pages: Page[] = [];
  afterEach(async () => {
    await Promise.all(pages.splice(0).map((p) => p.close()));
  });
  const open = async (page?: Page) => {
    const p = page ?? (await suite.browser.newPage());
    if (!page) {
      pages.push(p);
      p.on('pageerror', (e) => errors.push(e.message));
    }
    await openWithWebModules(p, suite.dev.web, PAGE_ENTRY, 'accountPage');
    return p;
  };
  const lastCode = async (to: string, purpose: string): Promise<string> => {
    const mail = (await (await fetch(`${suite.dev.api}/__mail`)).json()) as Array<{ to: string; purpose: string; code: string }>;
    return mail.filter((m) => m.to === to && m.purpose === purpose).at(-1)!.code;
  };

  it('registers, verifies, signs out and in again; a remembered session outlives a restart, another only a reload', async () => {
    const email = 'ada.e2e@example.test';
    const page = await open();
    assert.equal(await run(page, 'register', { email, password: PASSWORD, displayName: 'Ada', firstName: 'Ada', lastName: 'L', handle: 'ada_e2e' }), null);
    assert.deepEqual(await run(page, 'login', email, PASSWORD, true), { code: 'unverified', status: 403 });
    assert.equal(await run(page, 'verify', email, await lastCode(email, 'verify'), PASSWORD), null);
    assert.deepEqual(await run(page, 'state'), { user: email, local: ['tw.session', 'tw.synckey'], session: [], remember: '1', lastEmail: email });

    await op(page, 'logout');
    assert.equal((await run(page, 'state')).user, null);
    assert.deepEqual(await run(page, 'login', email, 'not the password', true), { code: 'bad_login', status: 401 });

    assert.equal(await run(page, 'login', email, PASSWORD, true), null);
    await open(page);
    await op(page, 'checkSession');
    assert.equal((await run(page, 'state')).user, email, 'remembered: kept across a reload');
    const restarted = await open();
    assert.equal((await run(restarted, 'state')).user, email, 'remembered: kept in a new run');

    await op(page, 'logout');
    assert.equal(await run(page, 'login', email, PASSWORD, false), null);
    assert.deepEqual(await run(page, 'state'), { user: email, local: [], session: ['tw.session', 'tw.synckey'], remember: '0', lastEmail: null });
    await open(page);
    await op(page, 'checkSession');
    assert.equal((await run(page, 'state')).user, email, 'not remembered: kept across a reload');
    const another = await open();
    assert.equal((await run(another, 'state')).user, null, 'not remembered: gone in a new run');
    assert.deepEqual(errors, []);
  });

  it('syncs saved rooms sealed, re-seals them with a new password, and the service keeps no password or plaintext list', async () => {
    const email = 'bo.e2e@example.test';
    const page = await open();
    await suite.dev.clearLog();
    await run(page, 'register', { email, password: PASSWORD, displayName: 'Bo', firstName: 'Bo', lastName: 'K' });
    await run(page, 'verify', email, await lastCode(email, 'verify'), PASSWORD);
    await run(page, 'syncAfterSignIn');
    const pushed = await run(page, 'joinAndPush', ROOM.room, ROOM.secret, ROOM.title);
    assert.deepEqual(pushed.map((r: { room: string }) => r.room), [ROOM.room]);

    // Another machine: nothing local, the pull brings the room back.
    await run(page, 'forgetLocalRooms');
    const pulled = await run(page, 'syncAfterSignIn');
    assert.deepEqual(pulled.map((r: { room: string; secret: string }) => [r.room, r.secret]), [[ROOM.room, ROOM.secret]]);

    await op(page, 'requestPasswordCode', PASSWORD);
    assert.equal(await run(page, 'changePassword', PASSWORD, NEW_PASSWORD, await lastCode(email, 'password')), null);
    await op(page, 'logout');
    assert.equal(await run(page, 'login', email, NEW_PASSWORD, true), null);
    await run(page, 'forgetLocalRooms');
    const afterChange = await run(page, 'syncAfterSignIn');
    assert.deepEqual(afterChange.map((r: { room: string }) => r.room), [ROOM.room], 'the list opens under the new password');

    const photo = await run(page, 'uploadWidePhoto');
    assert.equal(photo.previewShown, true);
    assert.deepEqual([photo.width, photo.height], [128, 128]);
    for (const [r, g, b] of photo.corners) assert.ok(b > 200 && r < 60 && g < 60, `centre square only: ${[r, g, b]}`);

    const log = await suite.dev.log();
    const everything = JSON.stringify(log);
    assert.ok(log.some((r) => r.path === '/api/me/sync' && r.method === 'POST'));
    for (const secret of [PASSWORD, NEW_PASSWORD, ROOM.room, ROOM.secret, ROOM.title]) {
      assert.ok(!everything.includes(secret), `the log holds ${secret}`);
    }
    assert.deepEqual(errors, []);
  });
});
