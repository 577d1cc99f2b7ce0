import { beforeAll, describe, expect, it, vi } from 'vitest';
import type { SavedRoom } from './roomList';
import { createRoomSync } from './roomSync';
import { deriveSyncKey, openRoomList, sealRoomList } from './syncCrypto';
import { fakeAccountWorld, type Route } from './testService';

// Key derivation is slow on purpose; a loaded machine needs longer than the default.
vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

let key: CryptoKey;
let otherKey: CryptoKey;
beforeAll(async () => {
  [key, otherKey] = await Promise.all([deriveSyncKey('pw', 'salt1'), deriveSyncKey('pw', 'salt2')]);
});

const room = (code: string, lastJoined: number): SavedRoom => ({ room: code, secret: `S${code}`, title: code, lastJoined });
const LOCAL = [room('LOCAL1', 20), room('BOTH01', 5)];
const REMOTE = [room('REMOT1', 10), room('BOTH01', 30)];

async function signedIn(routes: Record<string, Route>, syncVer = 4) {
  const world = fakeAccountWorld(routes);
  world.sessions.saveSession({ token: 'tok', user: { id: 'u1' }, syncVer });
  await world.sessions.storeSyncKey(key);
  const sync = createRoomSync(world);
  const pushes = () => world.calls.filter((c) => c.route === 'POST /api/me/sync');
  const pushed = (i: number) => openRoomList(key, String(pushes()[i]!.body!.blob));
  return { ...world, ...sync, pushes, pushed };
}

describe('pushRooms', () => {
  it('pushes the sealed list with the version last seen and keeps the new version', async () => {
    const w = await signedIn({ 'POST /api/me/sync': () => [200, { ver: 5 }] });
    expect(await w.pushRooms(LOCAL, 'u1')).toBe(LOCAL);
    expect(w.pushes().map((c) => [c.bearer, c.body!.ver])).toEqual([['tok', 4]]);
    expect(String(w.pushes()[0]!.body!.blob)).not.toContain('LOCAL1');
    expect(await w.pushed(0)).toEqual(LOCAL);
    expect(w.sessions.loadSession()!.syncVer).toBe(5);
  });

  it('on a conflict merges the account’s list and pushes exactly once more with its version', async () => {
    const blob = await sealRoomList(key, REMOTE);
    let n = 0;
    const w = await signedIn({ 'POST /api/me/sync': () => (n++ === 0 ? [409, { error: 'conflict', ver: 7, blob }] : [200, { ver: 8 }]) });
    const merged = await w.pushRooms(LOCAL, 'u1');
    expect(merged.map((r) => r.room)).toEqual(['BOTH01', 'LOCAL1', 'REMOT1']);
    expect(w.pushes().map((c) => c.body!.ver)).toEqual([4, 7]);
    expect(await w.pushed(1)).toEqual(merged);
    expect(w.sessions.loadSession()!.syncVer).toBe(8);
  });

  it('a second conflict is not retried and the merged list still comes back', async () => {
    const blob = await sealRoomList(key, REMOTE);
    const w = await signedIn({ 'POST /api/me/sync': () => [409, { error: 'conflict', ver: 9, blob }] });
    const merged = await w.pushRooms(LOCAL, 'u1');
    expect(w.pushes()).toHaveLength(2);
    expect(merged).not.toBe(LOCAL);
    expect(w.sessions.loadSession()!.syncVer).toBe(4);
  });

  it.each([
    ['a list sealed under another key', async () => sealRoomList(otherKey, REMOTE), 3, 3],
    ['no blob and no version', async () => undefined, undefined, 0],
  ])('a conflict with %s pushes the local list again', async (_name, blob, ver, sentVer) => {
    const sealed = await blob();
    let n = 0;
    const w = await signedIn({ 'POST /api/me/sync': () => (n++ === 0 ? [409, { error: 'conflict', ver, blob: sealed }] : [200, { ver: 1 }]) });
    expect(await w.pushRooms(LOCAL, 'u1')).toBe(LOCAL);
    expect(w.pushes()[1]!.body!.ver).toBe(sentVer);
    expect(await w.pushed(1)).toEqual(LOCAL);
  });

  it.each([['a server error', (): ReturnType<Route> => [500, {}]], ['no network', (): ReturnType<Route> => 'offline']])(
    'swallows %s and returns the list given',
    async (_name, answer) => {
      const w = await signedIn({ 'POST /api/me/sync': answer });
      expect(await w.pushRooms(LOCAL, 'u1')).toBe(LOCAL);
      expect(w.pushes()).toHaveLength(1);
    },
  );

  it('sends nothing without a session or without an account key', async () => {
    const w = await signedIn({});
    w.sessions.removeSyncKey();
    expect(await w.pushRooms(LOCAL, 'u1')).toBe(LOCAL);
    w.sessions.saveSession(null);
    expect(await w.pullRooms(LOCAL, 'u1')).toBeNull();
    expect(w.calls).toEqual([]);
  });

  it('keeps the rooms another tab of the same user pushed meanwhile: a push from a list that never saw them conflicts and merges', async () => {
    // The service's list with its version, as the service keeps it.
    const account = { ver: 4, blob: null as string | null };
    const w = await signedIn({
      'GET /api/me/sync': () => [200, account],
      'POST /api/me/sync': (body) => {
        if (body.ver !== account.ver) return [409, { error: 'conflict', ...account }];
        Object.assign(account, { ver: account.ver + 1, blob: body.blob });
        return [200, { ver: account.ver }];
      },
    });
    // Two tabs: one storage and session, a sync of their own each.
    const first = createRoomSync(w);
    const second = createRoomSync(w);
    expect(await first.pullRooms([], 'u1')).toBeNull();
    expect(await second.pullRooms([], 'u1')).toBeNull();
    await second.pushRooms([room('SECOND', 40)], 'u1');
    expect(w.sessions.loadSession()!.syncVer).toBe(5);
    const kept = await first.pushRooms([room('FIRST1', 50)], 'u1');
    expect(kept.map((r) => r.room)).toEqual(['FIRST1', 'SECOND']);
    expect((await openRoomList(key, account.blob!))!.map((r) => r.room)).toEqual(['FIRST1', 'SECOND']);
    expect(w.pushes().map((c) => c.body!.ver)).toEqual([4, 4, 5]);
  });

  it('sends nothing for a list made for another user than the stored session\'s, as after a sign-in in another tab', async () => {
    const w = await signedIn({ 'POST /api/me/sync': () => [200, { ver: 5 }], 'GET /api/me/sync': () => [200, { ver: 5, blob: null }] });
    // Another tab signs in as u2, with its own account key.
    w.sessions.saveSession({ token: 'tok-u2', user: { id: 'u2' }, syncVer: 0 });
    await w.sessions.storeSyncKey(otherKey);
    expect(await w.pushRooms(LOCAL, 'u1')).toBe(LOCAL);
    expect(await w.pullRooms(LOCAL, 'u1')).toBeNull();
    expect(w.calls).toEqual([]);
    expect(await w.pushRooms(LOCAL, 'u2')).toBe(LOCAL);
    expect(w.pushes().map((c) => c.bearer)).toEqual(['tok-u2']);
  });
});

describe('pullRooms', () => {
  it('merges the account’s list into the local one and keeps its version', async () => {
    const blob = await sealRoomList(key, REMOTE);
    const w = await signedIn({ 'GET /api/me/sync': () => [200, { ver: 12, blob }] });
    expect((await w.pullRooms(LOCAL, 'u1'))!.map((r) => r.room)).toEqual(['BOTH01', 'LOCAL1', 'REMOT1']);
    expect(w.calls.map((c) => [c.route, c.bearer])).toEqual([['GET /api/me/sync', 'tok']]);
    expect(w.sessions.loadSession()!.syncVer).toBe(12);
  });

  it.each([
    ['no blob yet', async () => ({ ver: 0 })],
    ['a blob the key cannot open', async () => ({ ver: 2, blob: await sealRoomList(otherKey, REMOTE) })],
    ['junk', async () => ({ ver: 2, blob: 'junk' })],
  ])('gives null for %s', async (_name, reply) => {
    const body = await reply();
    const w = await signedIn({ 'GET /api/me/sync': () => [200, body] });
    expect(await w.pullRooms(LOCAL, 'u1')).toBeNull();
    expect(w.sessions.loadSession()!.syncVer).toBe(body.ver);
  });

  it('a reply that arrives after a change of user leaves the new session’s version alone', async () => {
    const w = await signedIn({});
    w.routes['GET /api/me/sync'] = () => {
      w.sessions.saveSession({ token: 'other', user: { id: 'u2' }, syncVer: 1 });
      return [200, { ver: 30 }];
    };
    await w.pullRooms(LOCAL, 'u1');
    expect(w.sessions.loadSession()).toMatchObject({ token: 'other', syncVer: 1 });
  });

  it('raises a failed request', async () => {
    const w = await signedIn({ 'GET /api/me/sync': () => [401, { error: 'unauthorized' }] });
    await expect(w.pullRooms(LOCAL, 'u1')).rejects.toMatchObject({ code: 'unauthorized', status: 401 });
  });
});
