import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { launchBrowser } from '../lib/browser.ts';
import { startDevserver, type Devserver } from '../lib/devserver.ts';
import { untilPasses } from '../lib/patience.ts';
import { openWithWebModules } from '../lib/webModules.ts';

const PAGE_ENTRY = fileURLToPath(new URL('./pages/friends.ts', import.meta.url));
const PASSWORD = 'friends e2e passphrase';
const ROOM = { code: 'QZ7K2M', title: 'Evening room' };
const NEXT_ROOM = { code: 'HT4P9W', title: 'Late room' };
const INVITE_CODE = `${ROOM.code}-WXYV3489`;

// Calls an export of the bundled page; arguments and results cross as JSON.
const run = (page: Page, name: string, ...args: unknown[]) =>
  page.evaluate(([n, a]) => (window as any).friendsPage[n as string](...(a as unknown[])), [name, args] as const) as Promise<any>;

describe('friends from Chromium', () => {
  // One browser (one profile, so one storage) per person.
  const browsers: Array<Awaited<ReturnType<typeof launchBrowser>>> = [];
  let dev: Devserver | undefined;
  const devserver = () => dev!;
  before(async () => {
    dev = await startDevserver();
  });
  after(async () => {
    await Promise.all(browsers.map((b) => b.dispose()));
    await dev?.stop();
  });
  const errors: string[] = [];
  const lastCode = async (to: string): Promise<string> => {
    const mail = (await (await fetch(`${devserver().api}/__mail`)).json()) as Array<{ to: string; purpose: string; code: string }>;
    return mail.filter((m) => m.to === to && m.purpose === 'verify').at(-1)!.code;
  };
  /** A new page (its own storage) with a verified, signed-in account. */
  const person = async (name: string) => {
    const browser = await launchBrowser();
    browsers.push(browser);
    const page = await browser.newPage();
    page.on('pageerror', (e) => errors.push(e.message));
    await openWithWebModules(page, devserver().web, PAGE_ENTRY, 'friendsPage');
    const email = `${name.toLowerCase()}.friends@example.test`;
    assert.equal(await run(page, 'register', email, name, `${name.toLowerCase()}_fr`, PASSWORD), null);
    assert.equal(await run(page, 'verify', email, await lastCode(email), PASSWORD), null);
    return page;
  };
  const friendOf = async (page: Page, name: string) =>
    ((await run(page, 'refreshed')).friends as Array<Record<string, any>>).find((f) => f.displayName === name);

  it('request, accept, presence with the room, and an invitation only the friend opens', async () => {
    const [ada, bo, cy] = await Promise.all([person('Ada'), person('Bo'), person('Cy')]);
    await run(ada, 'follow', ROOM);
    await run(bo, 'follow', null);
    for (const page of [ada, bo]) await untilPasses('the key pair', () => Promise.all([run(page, 'keyHeld'), run(page, 'published')]), (v) => v.every(Boolean));

    assert.deepEqual(await run(ada, 'lookup', 'bo.friends@example.test'), { displayName: 'Bo', handle: 'bo_fr' });
    assert.equal((await run(ada, 'request', '@bo_fr')).status, 'pending');
    assert.deepEqual((await run(ada, 'state')).outgoing.map((r: any) => r.displayName), ['Bo']);
    const asked = await run(bo, 'refreshed');
    assert.deepEqual([asked.incoming.map((r: any) => r.displayName), asked.pendingCount], [['Ada'], 1]);
    assert.equal(await run(bo, 'act', 'accept', asked.incoming[0].fid), null);

    const adaSeen = (await run(bo, 'state')).friends[0];
    assert.deepEqual([adaSeen.displayName, adaSeen.online, adaSeen.room], ['Ada', true, ROOM]);
    assert.match(adaSeen.pubKey, /"kty":"EC"/);
    const boSeen = await friendOf(ada, 'Bo');
    assert.deepEqual([boSeen?.online, boSeen?.room], [true, undefined]);

    await run(ada, 'setRoom', NEXT_ROOM);
    await untilPasses('the new room', () => friendOf(bo, 'Ada'), (f) => f?.room?.code === NEXT_ROOM.code);

    // The invitation: sealed for Bo alone; the service and its log only ever see the envelope.
    await devserver().clearLog();
    assert.equal(await run(ada, 'invite', 'Bo', ROOM.code, INVITE_CODE), null);
    const { invites } = await run(bo, 'refreshed');
    assert.deepEqual([invites.length, invites[0].roomCode, invites[0].from.displayName], [1, ROOM.code, 'Ada']);
    assert.equal(await run(bo, 'open', invites[0].blob), INVITE_CODE);
    assert.equal(await run(ada, 'open', invites[0].blob), null, 'the sender cannot open it');
    assert.equal(await run(bo, 'open', await run(bo, 'tampered', invites[0].blob)), null);
    assert.equal(await run(bo, 'open', 'not an envelope'), null);
    assert.ok(!JSON.stringify(await devserver().log()).includes('WXYV3489'), 'the invite code reached the service in clear');
    assert.equal(await run(bo, 'act', 'ack', invites[0].id), null);
    assert.deepEqual((await run(bo, 'state')).invites, []);

    // Cy never signed in with the friends loop, so has no public key yet.
    await run(bo, 'request', 'cy.friends@example.test');
    assert.equal(await run(cy, 'act', 'accept', (await run(cy, 'refreshed')).incoming[0].fid), null);
    assert.equal((await friendOf(bo, 'Cy'))?.pubKey, undefined);
    await devserver().clearLog();
    assert.deepEqual(await run(bo, 'invite', 'Cy', ROOM.code, INVITE_CODE), { code: 'no_keys', status: 0 });
    assert.deepEqual(await devserver().log(), [], 'nothing is sent for a friend without a key');
    assert.deepEqual(errors, []);
  });

  it('remove ends the friendship on both sides; block hides the blocker and refuses requests until unblocked', async () => {
    const [di, ed] = await Promise.all([person('Di'), person('Ed')]);
    await run(di, 'request', 'ed_fr');
    const incoming = (await run(ed, 'refreshed')).incoming;
    await run(ed, 'act', 'accept', incoming[0].fid);
    const friendship = await friendOf(di, 'Ed');
    assert.equal(await run(di, 'act', 'remove', friendship?.fid), null);
    assert.deepEqual([(await run(di, 'state')).friends, (await run(ed, 'refreshed')).friends], [[], []]);

    assert.equal((await run(ed, 'request', 'di_fr')).status, 'pending');
    assert.equal(await run(di, 'act', 'block', friendship?.id), null);
    const blocker = await run(di, 'state');
    assert.deepEqual([blocker.blocked.map((b: any) => b.displayName), blocker.incoming], [['Ed'], []]);
    assert.deepEqual((await run(ed, 'refreshed')).outgoing, [], 'the blocked request is gone');
    assert.deepEqual(await run(ed, 'act', 'request', 'di_fr'), { code: 'blocked', status: 403 });

    assert.equal(await run(di, 'act', 'unblock', blocker.blocked[0].fid), null);
    assert.deepEqual((await run(di, 'state')).blocked, []);
    assert.equal(await run(ed, 'act', 'request', 'di_fr'), null);

    await run(di, 'follow', null);
    await untilPasses('the key pair', () => run(di, 'keyHeld'), Boolean);
    await run(di, 'signOut');
    assert.deepEqual([await run(di, 'state'), await run(di, 'keyHeld')], [{ friends: [], incoming: [], outgoing: [], blocked: [], invites: [], pendingCount: 0 }, false]);
    assert.deepEqual(errors, []);
  });
});
