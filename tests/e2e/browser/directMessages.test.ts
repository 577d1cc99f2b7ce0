import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { shareRoomName } from '../../../devserver/src/dm/shareToken.ts';
import { roomToken, startRoomHarness, untilInPage, type RoomHarness } from '../lib/rooms.ts';

// What the test reads of the page (pages/social/main.ts); its window.lk is the bare LiveKit page's.
interface Failure {
  code?: string;
  status?: number;
}
interface Message {
  id: string;
  from: string;
  to: string;
  text: string;
  read: boolean;
  marker?: string;
  broken?: boolean;
}
interface SocialPage {
  incoming: Array<{ text: string; from: string; friend: string | null }>;
  signIn(email: string, password: string): Promise<{ id: string; keyed: boolean }>;
  refreshFriends(): Promise<Array<{ id: string; displayName: string; hasKey: boolean }>>;
  startMessages(): void;
  signOut(): Promise<void>;
  send(peer: string, text: string): Promise<Failure | null>;
  open(peer: string): Promise<Failure | null>;
  markRead(peer: string): void;
  thread(peer: string): Message[];
  unread(): Record<string, number>;
  friendSharing(peer: string): boolean;
  startShare(friendId: string): Promise<Failure | null>;
  watchShare(friendId: string): Promise<Failure | null>;
  stopShare(): Promise<void>;
  share(): { session: { friendId: string; role: string } | null; shares: Array<{ identity: string; isLocal: boolean; kind: string }> };
  shareFrame(timeoutMs: number): Promise<{ width: number; height: number } | null>;
}
declare global {
  interface Window {
    social: SocialPage;
  }
}

const PASSWORD = 'direct message passphrase';
const SECRET_TEXT = 'meet me at the old mill — çok gizli';
const REPLY_TEXT = 'on my way';
const START_MARKER = '\u0001share:start';
const STOP_MARKER = '\u0001share:stop';

let h: RoomHarness;
let api: string;

type Json = Record<string, any>;
async function call(method: string, path: string, body?: unknown, token?: string): Promise<Json> {
  const headers: Record<string, string> = { 'content-type': 'application/json' };
  if (token) headers.authorization = `Bearer ${token}`;
  const res = await fetch(api + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  return { status: res.status, ...((await res.json().catch(() => ({}))) as Json) };
}

/** A verified account, registered through the service; returns a session of its own for the test. */
async function account(name: string) {
  const email = `${name.toLowerCase()}.dm@example.test`;
  await call('POST', '/api/auth/register', { email, password: PASSWORD, displayName: name, firstName: name, lastName: 'E2E', handle: `${name.toLowerCase()}_dm` });
  const mail = (await (await fetch(`${api}/__mail`)).json()) as Array<{ to: string; code: string }>;
  const verified = await call('POST', '/api/auth/verify', { email, code: mail.filter((m) => m.to === email).at(-1)!.code, cid: `c-e2e-${name.toLowerCase()}` });
  assert.equal(verified.status, 200);
  return { email, handle: `${name.toLowerCase()}_dm`, id: verified.user.id as string, token: verified.token as string };
}

async function signedInPage(person: { email: string }) {
  const page = await h.page(person.email);
  const signed = await page.evaluate(([e, p]) => window.social.signIn(e!, p!), [person.email, PASSWORD]);
  assert.equal(signed.keyed, true, 'the account holds a key pair');
  return page;
}

describe('direct messages and the friend screen share, two friends in Chromium', () => {
  let ada: Awaited<ReturnType<typeof account>>;
  let bo: Awaited<ReturnType<typeof account>>;
  let eve: Awaited<ReturnType<typeof account>>;
  let adaPage: Page;
  let boPage: Page;

  before(async () => {
    h = await startRoomHarness({ page: 'tests/e2e/browser/pages/social', ready: 'social' });
    api = h.url.replace(/^ws/, 'http');
    [ada, bo, eve] = [await account('Ada'), await account('Bo'), await account('Eve')];
    adaPage = await signedInPage(ada);
    boPage = await signedInPage(bo);
    const request = await call('POST', '/api/friends/request', { to: bo.handle }, ada.token);
    await call('POST', '/api/friends/accept', { id: request.id }, bo.token);
    for (const [page, friend] of [[adaPage, 'Bo'], [boPage, 'Ada']] as const) {
      const list = await page.evaluate(() => window.social.refreshFriends());
      assert.deepEqual(list.map((f) => [f.displayName, f.hasKey]), [[friend, true]]);
      await page.evaluate(() => window.social.startMessages());
    }
  });
  after(async () => {
    await h?.stop();
  });

  it('a message reaches the friend through the long poll, opens there, is marked read; the service holds ciphertext only', async () => {
    h.dev.log.clear();
    assert.equal(await boPage.evaluate(([to, t]) => window.social.send(to!, t!), [ada.id, SECRET_TEXT]), null);
    const got = await untilInPage('ada hears from bo', adaPage, () => window.social.incoming, (list) => list.length === 1);
    assert.deepEqual(got, [{ text: SECRET_TEXT, from: bo.id, friend: 'Bo' }]);
    const thread = await adaPage.evaluate((peer) => window.social.thread(peer), bo.id);
    assert.deepEqual(thread.map((m) => [m.from, m.to, m.text, m.read, m.broken]), [[bo.id, ada.id, SECRET_TEXT, false, undefined]]);
    assert.deepEqual(await adaPage.evaluate(() => window.social.unread()), { [bo.id]: 1 });

    assert.equal(await adaPage.evaluate((peer) => window.social.open(peer), bo.id), null);
    assert.deepEqual(await adaPage.evaluate(() => window.social.unread()), { [bo.id]: 0 });
    const history = await call('GET', `/api/dm/history?with=${bo.id}`, undefined, ada.token);
    assert.deepEqual(history.messages.map((m: Json) => m.read), [true], 'the service has it read');

    assert.equal(await adaPage.evaluate(([to, t]) => window.social.send(to!, t!), [bo.id, REPLY_TEXT]), null);
    await untilInPage('bo hears the reply', boPage, () => window.social.incoming.map((m) => m.text), (t) => t.includes(REPLY_TEXT));
    assert.deepEqual((await boPage.evaluate((peer) => window.social.thread(peer), ada.id)).map((m) => m.text), [SECRET_TEXT, REPLY_TEXT]);

    for (const m of history.messages as Json[]) {
      assert.deepEqual(Object.keys(m).sort(), ['body', 'from', 'id', 'iv', 'read', 'to', 'ts']);
      assert.ok(!Buffer.from(m.body, 'base64').toString('utf8').includes('mill'), 'the stored body is no plain text');
    }
    const seen = JSON.stringify(h.dev.log.all());
    assert.ok(seen.includes('/api/dm/send') && seen.includes('/api/dm/poll'), 'sent and polled through the service');
    for (const text of [SECRET_TEXT, 'old mill', REPLY_TEXT]) assert.ok(!seen.includes(text), `the service saw "${text}"`);
  });

  it('a screen share reaches the friend encrypted with the pair secret; someone else gets no token, and a wrong key decodes nothing', async () => {
    assert.equal(await adaPage.evaluate((friend) => window.social.startShare(friend), bo.id), null);
    const own = await adaPage.evaluate(() => window.social.share());
    assert.deepEqual(own.session, { friendId: bo.id, role: 'share' });
    assert.deepEqual(own.shares.map((t) => [t.identity, t.isLocal, t.kind]), [[ada.id, true, 'video']]);

    // The start marker travels as a message; Bo sees Ada sharing and watches.
    assert.equal(await adaPage.evaluate(([to, t]) => window.social.send(to!, t!), [bo.id, START_MARKER]), null);
    await untilInPage('bo gets the start marker', boPage, () => window.social.incoming.map((m) => m.text), (t) => t.includes('\u0001share:start'));
    assert.equal(await boPage.evaluate((peer) => window.social.friendSharing(peer), ada.id), true);
    assert.equal(await boPage.evaluate((friend) => window.social.watchShare(friend), ada.id), null);
    const frame = await boPage.evaluate(() => window.social.shareFrame(30_000));
    assert.ok(frame && frame.width > 0 && frame.height > 0, `bo decodes a frame of ada's screen: ${JSON.stringify(frame)}`);
    const watched = await boPage.evaluate(() => window.social.share());
    assert.deepEqual([watched.session, watched.shares.map((t) => [t.identity, t.isLocal])], [{ friendId: ada.id, role: 'watch' }, [[ada.id, false]]]);

    // Eve is no friend of theirs: no token for her.
    const refused = await call('POST', '/api/dm/share/token', { with: ada.id }, eve.token);
    assert.deepEqual([refused.status, refused.error], [403, 'not_friends']);
    // Even let into the share room (a token minted by hand), a key other than the pair secret shows nothing.
    const intruder = await h.page('intruder');
    const token = await roomToken(shareRoomName(ada.id, bo.id), 'intruder');
    await intruder.evaluate(([url, t]) => window.lk.join(url!, t!, 'f'.repeat(64)), [h.url, token]);
    assert.equal(await intruder.evaluate((id) => window.lk.screenFrame(id, 6_000), ada.id), null, 'the wrong key decodes no frame');
    await untilInPage('the wrong key fails to decrypt', intruder, () => window.lk.events, (e) => e.some((l) => l.startsWith('encryption error')));
    await intruder.close();

    // Ada stops and says so; Bo's tile goes with her, and the stop marker ends his watch.
    await adaPage.evaluate(() => window.social.stopShare());
    assert.equal(await adaPage.evaluate(([to, t]) => window.social.send(to!, t!), [bo.id, STOP_MARKER]), null);
    await untilInPage('the tile goes when ada leaves', boPage, () => window.social.share().shares.length, (n) => n === 0);
    await untilInPage('bo gets the stop marker', boPage, () => window.social.incoming.map((m) => m.text), (t) => t.includes('\u0001share:stop'));
    assert.equal(await boPage.evaluate((peer) => window.social.friendSharing(peer), ada.id), false);
    await boPage.evaluate(() => window.social.stopShare());
    assert.equal((await boPage.evaluate(() => window.social.share())).session, null);
  });

  it('signing out stops the poll and refuses a share', async () => {
    // The page's timers run at the test's word from here: past every wait a poll loop still
    // running could take (30 s at most after a failure) before it asks again.
    await adaPage.clock.install();
    await adaPage.evaluate(() => window.social.signOut());
    const asked: string[] = [];
    adaPage.on('request', (r) => asked.push(new URL(r.url()).pathname));
    await adaPage.clock.runFor(60_000);
    // A request the page sends afterwards comes after any poll it sent before.
    await adaPage.evaluate((url) => fetch(url).then((r) => r.status), `${h.url.replace(/^ws/, 'http')}/health`);
    assert.deepEqual(asked, ['/health'], 'no poll from ada\'s page after her sign-out');
    assert.deepEqual(await adaPage.evaluate(() => window.social.thread('anyone')), []);
    assert.deepEqual(await adaPage.evaluate((friend) => window.social.startShare(friend), bo.id), { code: 'unauthorized', status: 401 });
  });
});
