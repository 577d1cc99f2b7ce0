import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { TokenVerifier } from 'livekit-server-sdk';
import { beforeAll, describe, expect, it, onTestFinished, vi } from 'vitest';
import { hashPassword, type PasswordHash } from '../accounts/passwords.ts';
import { ROOM_API_KEY, ROOM_API_SECRET } from '../roomKeys.ts';
import { jsonCaller, useTestServer } from '../testServer.ts';
import { DmStore } from './dmStore.ts';
import { registerDmRoutes } from './index.ts';

const server = useTestServer();
const POLL_MS = 1_000;
const STORE_MODULE = fileURLToPath(new URL('./dmStore.ts', import.meta.url));

type Json = Record<string, any>;
const call = jsonCaller(server.base);
const post = (token: string, path: string, body: unknown) => call('POST', path, token, body);

/** The same routes with polls that wait `pollMs`: short, so that an empty poll ends within the test. */
function pollsWait(pollMs: number) {
  const dev = server.dev();
  registerDmRoutes(dev.routes, { accounts: dev.accounts, friends: dev.friends, origin: server.base }, pollMs);
}

let password: PasswordHash;
beforeAll(async () => {
  password = await hashPassword('long enough 1');
  pollsWait(POLL_MS);
});

let n = 0;
function person(name: string) {
  n += 1;
  const store = server.dev().accounts;
  const account = store.add({ email: `${name.toLowerCase()}${n}@example.test`, password, displayName: name, firstName: name, lastName: 'X', handle: `${name.toLowerCase()}_dm${n}` });
  account.verified = true;
  return { id: account.id, handle: account.handle!, token: store.openSession(account) };
}

async function friends() {
  const a = person('Ada');
  const b = person('Bo');
  const [, reply] = await post(a.token, '/api/friends/request', { to: b.handle });
  await post(b.token, '/api/friends/accept', { id: reply.id });
  return { a, b };
}

const IV = 'AAAAAAAAAAAAAAAA';
const sealed = (n: number) => ({ iv: IV, body: btoa(`ciphertext ${n}`.padEnd(18, '.')) });

describe('direct messages between friends', () => {
  it('stores the sealed message as sent and answers its id, sender, recipient and time', async () => {
    const { a, b } = await friends();
    const [status, reply] = await post(a.token, '/api/dm/send', { to: b.id, ...sealed(1) });
    expect(status).toBe(200);
    expect(reply.message).toEqual({ id: expect.stringMatching(/^dm-/), from: a.id, to: b.id, ts: expect.any(Number) });
    const [, history] = await call('GET', `/api/dm/history?with=${encodeURIComponent(a.id)}`, b.token);
    expect(history.messages).toEqual([{ ...reply.message, read: false, ...sealed(1) }]);
  });

  it.each([
    ['no session', null, (b: { id: string }) => ({ to: b.id, ...sealed(1) }), 401, 'unauthorized'],
    ['a vector of the wrong length', 'a', (b: { id: string }) => ({ to: b.id, iv: 'AAAA', body: sealed(1).body }), 400, 'bad_request'],
    ['a body that is not base64', 'a', (b: { id: string }) => ({ to: b.id, iv: IV, body: 'not base64!' }), 400, 'bad_request'],
    ['an oversized body', 'a', (b: { id: string }) => ({ to: b.id, iv: IV, body: 'A'.repeat(20_000) }), 400, 'bad_request'],
    ['no recipient', 'a', () => ({ ...sealed(1) }), 400, 'bad_request'],
    ['to oneself', 'a', (_b: unknown, a: { id: string }) => ({ to: a.id, ...sealed(1) }), 403, 'not_friends'],
    ['to a stranger', 'stranger', (b: { id: string }) => ({ to: b.id, ...sealed(1) }), 403, 'not_friends'],
  ] as const)('refuses a message with %s', async (_name, who, bodyOf, status, error) => {
    const { a, b } = await friends();
    const token = who === null ? undefined : who === 'a' ? a.token : person('Eve').token;
    const [s, reply] = await call('POST', '/api/dm/send', token, (bodyOf as (b: unknown, a: unknown) => unknown)(b, a));
    expect([s, reply.error]).toEqual([status, error]);
  });

  it('counts unread messages by sender until read; deleting hides the conversation for the deleter only', async () => {
    const { a, b } = await friends();
    for (const i of [1, 2]) await post(a.token, '/api/dm/send', { to: b.id, ...sealed(i) });
    await post(b.token, '/api/dm/send', { to: a.id, ...sealed(3) });
    const unreadOf = async (token: string) => (await call('GET', `/api/dm/poll?since=0`, token))[1].unread;
    expect(await unreadOf(b.token)).toEqual({ [a.id]: 2 });
    expect(await unreadOf(a.token)).toEqual({ [b.id]: 1 });
    await post(b.token, '/api/dm/read', { with: a.id });
    expect(await unreadOf(b.token)).toEqual({});

    await post(b.token, '/api/dm/delete', { with: a.id });
    expect((await call('GET', `/api/dm/history?with=${a.id}`, b.token))[1].messages).toEqual([]);
    expect((await call('GET', `/api/dm/history?with=${b.id}`, a.token))[1].messages).toHaveLength(3);
    await post(a.token, '/api/dm/send', { to: b.id, ...sealed(4) });
    expect((await call('GET', `/api/dm/history?with=${a.id}`, b.token))[1].messages.map((m: Json) => m.body)).toEqual([sealed(4).body]);
  });
});

describe('the long poll', () => {
  it('waits until a message arrives, then answers it to the recipient and to the sender\'s other devices', async () => {
    // Polls that outwait the test, so that only a message ends them.
    pollsWait(600_000);
    onTestFinished(() => pollsWait(POLL_MS));
    const { a, b } = await friends();
    const c = person('Cem');
    const [, invite] = await post(a.token, '/api/friends/request', { to: c.handle });
    await post(c.token, '/api/friends/accept', { id: invite.id });
    let answered = false;
    server.dev().log.clear();
    const polls = () => server.dev().log.all().filter((r) => r.path === '/api/dm/poll').length;
    const forB = call('GET', '/api/dm/poll?since=0', b.token).then((r) => ((answered = true), r));
    const forC = call('GET', '/api/dm/poll?since=0', c.token);
    await vi.waitFor(() => expect(polls()).toBe(2));
    // A message to someone else ends that one's poll and leaves the recipient's waiting.
    const [, toC] = await post(a.token, '/api/dm/send', { to: c.id, ...sealed(0) });
    const [, forCReply] = await forC;
    expect(forCReply.messages.map((m: Json) => m.id)).toEqual([toC.message.id]);
    expect(answered).toBe(false);
    const forA = call('GET', `/api/dm/poll?since=${forCReply.now}`, a.token);
    await vi.waitFor(() => expect(polls()).toBe(3));
    const [, sent] = await post(a.token, '/api/dm/send', { to: b.id, ...sealed(1) });
    for (const [status, reply] of [await forB, await forA]) {
      expect(status).toBe(200);
      expect(reply.messages.map((m: Json) => m.id)).toEqual([sent.message.id]);
      expect(reply.now).toBeGreaterThanOrEqual(sent.message.ts);
    }
  });

  it('answers empty after its time when nothing arrives, and refuses a bad since', async () => {
    const { a } = await friends();
    const [, reply] = await call('GET', `/api/dm/poll?since=${Date.now()}`, a.token);
    expect(reply).toEqual({ now: expect.any(Number), messages: [], unread: {} });
    for (const since of ['', '-1', 'abc', '1e5']) expect((await call('GET', `/api/dm/poll?since=${since}`, a.token))[0]).toBe(400);
    expect((await call('GET', '/api/dm/poll?since=0'))[0]).toBe(401);
  });
});

describe('DmStore times', () => {
  it('gives every message a time later than any now handed out before, even on a clock that stands still', () => {
    const store = new DmStore(() => 1_000);
    const now = store.now();
    const [m1, m2] = [store.send('a', 'b', IV, 'x'), store.send('a', 'b', IV, 'y')];
    expect([now, m1.ts, m2.ts]).toEqual([1_000, 1_001, 1_002]);
    expect(store.now()).toBe(1_002);
    expect(store.since('b', now).map((m) => m.ts)).toEqual([1_001, 1_002]);
  });
});

describe('DmStore waits', () => {
  it('keeps no process alive for a poll still waiting: a stopped server ends without waiting out its polls', async () => {
    // A process whose one piece of work left is a poll waiting an hour.
    const child = spawn(process.execPath, ['--import', 'tsx', '--input-type=module', '-e', `import { DmStore } from ${JSON.stringify(STORE_MODULE)}; void new DmStore().wait('a', 3_600_000);`], {
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    try {
      const code = await new Promise((ended) => child.once('exit', ended));
      expect(code).toBe(0);
    } finally {
      child.kill();
    }
  });
});

describe('the share token', () => {
  it('admits both friends to one room of their own, and refuses everyone else', async () => {
    const { a, b } = await friends();
    const verifier = new TokenVerifier(ROOM_API_KEY, ROOM_API_SECRET);
    const claimsOf = async (token: string, peer: string) => {
      const [status, reply] = await post(token, '/api/dm/share/token', { with: peer });
      expect([status, reply.url]).toEqual([200, server.base().replace('http', 'ws')]);
      return verifier.verify(reply.token);
    };
    const [ca, cb] = [await claimsOf(a.token, b.id), await claimsOf(b.token, a.id)];
    expect(ca.video?.room).toMatch(/^dm-[0-9a-f]{32}$/);
    expect(cb.video?.room).toBe(ca.video?.room);
    expect([ca.sub, cb.sub, ca.name]).toEqual([a.id, b.id, 'Ada']);

    const eve = person('Eve');
    expect(await post(eve.token, '/api/dm/share/token', { with: a.id })).toEqual([403, { error: 'not_friends' }]);
    expect((await call('POST', '/api/dm/share/token', undefined, { with: a.id }))[0]).toBe(401);
  });
});
