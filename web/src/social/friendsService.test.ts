import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../api/apiError';
import { API_ORIGIN } from '../config';
import { readFriendLists } from './friendLists';
import { openEnvelope } from './keyPair';
import { fakeFriendsWorld, noStoreKeys } from './testFriends';

const ADA = { id: 'u1', displayName: 'Ada' };
const friend = { id: 'u2', fid: 'f1', displayName: 'Bo', handle: 'bo', online: true, room: { code: 'QZ7K2M', title: 'Evening' } };
const LISTS = {
  friends: [friend],
  incoming: [{ fid: 'f2', displayName: 'Cy' }],
  outgoing: [],
  blocked: [{ fid: 'f3', displayName: 'Di', avatarUrl: 'https://x.test/a.jpg' }],
  invites: [{ id: 'i1', from: { displayName: 'Bo' }, roomCode: 'QZ7K2M', blob: '{}' }],
};
// A heartbeat and a refresh every 20 s.
const PASS_MS = 20_000;
const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('friends loop', () => {
  it('beats before the first refresh, then beats and refreshes every 20 s, and stops at sign-out', async () => {
    const world = fakeFriendsWorld({ 'GET /api/friends': () => [200, LISTS], 'POST /api/me/presence': () => [200, {}] });
    const { service } = world;
    world.opens['{}'] = 'QZ7K2M-SECRETAB';
    service.setRoom({ code: 'QZ7K2M', title: 'Evening' });
    service.setUser(ADA, noStoreKeys);
    expect(world.ensured).toEqual([ADA]);
    await flush();
    expect(world.sent).toEqual([
      { route: 'POST /api/me/presence', body: { room: 'QZ7K2M', title: 'Evening' }, bearer: 't1' },
      { route: 'GET /api/friends', body: undefined, bearer: 't1' },
    ]);
    expect(service.state()).toEqual({ ...readFriendLists(LISTS), pendingCount: 2 });

    service.setUser({ ...ADA, displayName: 'Ada L' }, noStoreKeys);
    await vi.advanceTimersByTimeAsync(PASS_MS - 1);
    expect(world.routesSent().slice(2), 'no pass before 20 s').toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(world.routesSent().slice(2), 'a pass at 20 s').toEqual(['POST /api/me/presence', 'GET /api/friends']);
    await vi.advanceTimersByTimeAsync(PASS_MS);
    expect(world.routesSent().slice(2), 'the same account does not restart the loop').toEqual([
      'POST /api/me/presence',
      'GET /api/friends',
      'POST /api/me/presence',
      'GET /api/friends',
    ]);

    world.keyHolder.set('{"d":"x"}');
    world.token = null;
    service.setUser(null, noStoreKeys);
    expect(service.state()).toEqual({ friends: [], incoming: [], outgoing: [], blocked: [], invites: [], pendingCount: 0 });
    expect(world.keyHolder.get()).toBeNull();
    await vi.advanceTimersByTimeAsync(PASS_MS * 3);
    expect(world.sent).toHaveLength(6);
  });

  it('sends nothing for the followed user once the stored session is another user\'s, as after a sign-in in another tab', async () => {
    const world = fakeFriendsWorld({ 'GET /api/friends': () => [200, LISTS], 'POST /api/me/presence': () => [200, {}] });
    world.service.setRoom({ code: 'QZ7K2M', title: 'Evening' });
    world.service.setUser(ADA, noStoreKeys);
    await flush();
    world.sent.length = 0;
    world.token = 't2';
    world.sessionUser = 'u2';
    await vi.advanceTimersByTimeAsync(20_000);
    world.service.setRoom({ code: 'BBBBBB', title: 'Two' });
    await world.service.actions.refresh();
    await expect(world.service.actions.accept('f2')).rejects.toMatchObject({ code: 'session_changed' });
    await flush();
    expect(world.sent).toEqual([]);

    // Following the new user, the loop goes on for that one.
    world.service.setUser({ id: 'u2', displayName: 'Bo' }, noStoreKeys);
    await flush();
    expect(world.sent.map((r) => [r.route, r.bearer])).toEqual([['POST /api/me/presence', 't2'], ['GET /api/friends', 't2']]);
  });

  it('beats at once when the room code changes, not for a new title alone', async () => {
    const world = fakeFriendsWorld({ 'POST /api/me/presence': () => [200, {}] });
    world.service.setRoom({ code: 'AAAAAA', title: 'One' });
    world.service.setUser(ADA, noStoreKeys);
    await flush();
    world.sent.length = 0;
    world.service.setRoom({ code: 'AAAAAA', title: 'Renamed' });
    world.service.setRoom({ code: 'BBBBBB', title: 'Two' });
    world.service.setRoom(null);
    await flush();
    expect(world.sent.map((s) => s.body)).toEqual([{ room: 'BBBBBB', title: 'Two' }, { room: null, title: '' }]);
  });

  it('skips a timer pass while the previous one still waits, and goes on once it is answered', async () => {
    const world = fakeFriendsWorld({ 'GET /api/friends': () => [200, LISTS], 'POST /api/me/presence': () => [200, {}] });
    world.hold = () => world.held.length < 2;
    world.service.setUser(ADA, noStoreKeys);
    // A slow beat, answered within its time, and a slow list: the pass spans the next tick.
    await vi.advanceTimersByTimeAsync(14_000);
    world.held[0]!.release();
    await vi.advanceTimersByTimeAsync(6_000);
    expect(world.routesSent(), 'the tick at 20 s went by').toEqual(['POST /api/me/presence', 'GET /api/friends']);

    await vi.advanceTimersByTimeAsync(5_000);
    world.held[1]!.release();
    await flush();
    expect(world.service.state().friends).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(15_000);
    expect(world.routesSent()).toEqual(['POST /api/me/presence', 'GET /api/friends', 'POST /api/me/presence', 'GET /api/friends']);
  });

  it.each(['POST /api/me/presence', 'GET /api/friends'])('beats every 20 s and has the list by 20 s when the first %s never answers', async (hung) => {
    const world = fakeFriendsWorld({ 'GET /api/friends': () => [200, LISTS], 'POST /api/me/presence': () => [200, {}] });
    world.hold = (route) => route === hung && world.held.length === 0;
    world.service.setUser(ADA, noStoreKeys);
    const beats = () => world.routesSent().filter((r) => r === 'POST /api/me/presence').length;
    await vi.advanceTimersByTimeAsync(20_000);
    expect(world.service.state().friends).toHaveLength(1);
    expect(beats()).toBe(2);
    for (let period = 2; period <= 6; period++) {
      await vi.advanceTimersByTimeAsync(20_000);
      expect(beats(), `after ${period} periods`).toBe(period + 1);
    }

    // The stalled request, answered at last, changes nothing and sends nothing.
    const sent = world.sent.length;
    world.held[0]!.release([200, { friends: [] }]);
    await flush();
    expect(world.sent).toHaveLength(sent);
    expect(world.service.state().friends).toHaveLength(1);
  });

  it('keeps its lists when a refresh fails and drops replies that come too late', async () => {
    const world = fakeFriendsWorld({ 'GET /api/friends': () => [200, LISTS] });
    world.service.setUser(ADA, noStoreKeys);
    await flush();
    const before = world.service.state();

    world.hold = (route) => route === 'GET /api/friends';
    const older = world.service.actions.refresh();
    const newer = world.service.actions.refresh();
    world.held[1]!.release([200, { friends: [] }]);
    await newer;
    world.held[0]!.release([200, LISTS]);
    await older;
    expect(world.service.state().friends, 'the refresh sent last wins').toEqual([]);

    world.held.length = 0;
    const failing = world.service.actions.refresh();
    world.held[0]!.release('offline');
    await failing;
    expect(world.service.state().friends).toEqual([]);

    const lateForSignOut = world.service.actions.refresh();
    world.token = null;
    world.service.setUser(null, noStoreKeys);
    world.held[1]!.release([200, LISTS]);
    await lateForSignOut;
    expect(world.service.state().friends).toEqual([]);
    expect(before.friends).toHaveLength(1);
  });

  it('sends no refresh for a pass that was under way when the hook ended', async () => {
    const world = fakeFriendsWorld();
    world.hold = (route) => route === 'POST /api/me/presence';
    world.service.setUser(ADA, noStoreKeys);
    world.service.stop();
    world.held[0]!.release([200, {}]);
    await vi.advanceTimersByTimeAsync(PASS_MS * 2);
    expect(world.routesSent()).toEqual(['POST /api/me/presence']);
  });

  it('sends nothing without a stored session and ignores a failed key pair', async () => {
    const world = fakeFriendsWorld();
    world.token = null;
    world.ensureKeyPair = () => Promise.reject(new ApiError('network', 0));
    world.service.setUser(ADA, noStoreKeys);
    await vi.advanceTimersByTimeAsync(PASS_MS);
    expect(world.sent).toEqual([]);
  });
});

describe('friend actions', () => {
  /** A world whose service follows Ada, with the loop's first pass done and forgotten. */
  async function followed(routes: Parameters<typeof fakeFriendsWorld>[0] = {}) {
    const world = fakeFriendsWorld(routes);
    world.service.setUser(ADA, noStoreKeys);
    await flush();
    world.sent.length = 0;
    return world;
  }
  const actions: [string, (s: ReturnType<typeof fakeFriendsWorld>['service']['actions']) => Promise<unknown>, string, unknown][] = [
    ['request', (a) => a.request('Bo+x@mail.test'), 'POST /api/friends/request', { to: 'Bo+x@mail.test' }],
    ['requestUser', (a) => a.requestUser('u2'), 'POST /api/friends/request', { userId: 'u2' }],
    ['accept', (a) => a.accept('f2'), 'POST /api/friends/accept', { id: 'f2' }],
    ['decline', (a) => a.decline('f2'), 'POST /api/friends/decline', { id: 'f2' }],
    ['remove', (a) => a.remove('f1'), 'POST /api/friends/remove', { id: 'f1' }],
    ['block', (a) => a.block('u2'), 'POST /api/friends/block', { userId: 'u2' }],
    ['unblock', (a) => a.unblock('f3'), 'POST /api/friends/unblock', { id: 'f3' }],
    ['ack', (a) => a.ack('i1'), 'POST /api/friends/invite/ack', { id: 'i1' }],
  ];

  it('send their request with the session token, then refresh', async () => {
    for (const [name, run, route, body] of actions) {
      const world = await followed({ [route]: () => [200, { status: 'pending', id: 'f9' }], 'GET /api/friends': () => [200, LISTS] });
      await run(world.service.actions);
      expect(world.sent, name).toEqual([
        { route, body, bearer: 't1' },
        { route: 'GET /api/friends', body: undefined, bearer: 't1' },
      ]);
      expect(world.service.state().friends, name).toHaveLength(1);
    }
    const world = await followed({ 'POST /api/friends/request': () => [200, { status: 'accepted', id: 'f9' }] });
    expect(await world.service.actions.request('bo')).toEqual({ status: 'accepted', id: 'f9' });
  });

  it('raise the service error without its body and leave the lists as they were', async () => {
    for (const [name, run, route] of actions) {
      const world = await followed({ [route]: () => [409, { error: 'already_friends', extra: 1 }] });
      const error = await run(world.service.actions).catch((e: unknown) => e);
      expect(error, name).toEqual(new ApiError('already_friends', 409));
      expect((error as ApiError).data, name).toBeUndefined();
      expect(world.routesSent(), name).toEqual([route]);
    }
  });

  it('look a person up with the text URI-encoded', async () => {
    const world = await followed({ 'GET /api/users/lookup?q=bo%2Bx%40mail.test': () => [200, { user: { displayName: 'Bo', secret: 1 } }] });
    expect(await world.service.actions.lookup('bo+x@mail.test')).toEqual({ displayName: 'Bo' });
    await expect(world.service.actions.lookup('nobody')).rejects.toEqual(new ApiError('not_found', 404));
  });

  it('invite only a friend with a usable public key, sealed for that key, without a refresh', async () => {
    const pair = await crypto.subtle.generateKey({ name: 'ECDH', namedCurve: 'P-256' }, true, ['deriveKey', 'deriveBits']);
    const pubKey = JSON.stringify(await crypto.subtle.exportKey('jwk', pair.publicKey));
    const world = await followed({ 'POST /api/friends/invite': () => [200, { ok: true }] });
    for (const keyless of [{ id: 'u2' }, { id: 'u2', pubKey: '' }, { id: 'u2', pubKey: 'not a key' }])
      await expect(world.service.actions.invite(keyless, 'QZ7K2M', 'QZ7K2M-WXYV3489')).rejects.toEqual(new ApiError('no_keys', 0));
    expect(world.sent).toEqual([]);

    await world.service.actions.invite({ id: 'u2', pubKey }, 'QZ7K2M', 'QZ7K2M-WXYV3489');
    expect(world.routesSent()).toEqual(['POST /api/friends/invite']);
    const { to, room, blob } = world.sent[0]!.body as { to: string; room: string; blob: string };
    expect([to, room]).toEqual(['u2', 'QZ7K2M']);
    expect(blob).not.toContain('WXYV3489');
    expect(await openEnvelope(await crypto.subtle.exportKey('jwk', pair.privateKey), blob)).toBe('QZ7K2M-WXYV3489');
  });
});

describe('room invitations', () => {
  it('name the room their sealed code opens to, not the one the service names, and none when they do not open', async () => {
    const world = fakeFriendsWorld({
      'GET /api/friends': () => [200, { invites: [
        { id: 'i1', from: { displayName: 'Bo' }, roomCode: 'EVILRM', blob: 'sealed-1' },
        { id: 'i2', from: { displayName: 'Cy' }, roomCode: 'EVILRM', blob: 'sealed-2' },
        { id: 'i3', from: { displayName: 'Di' }, roomCode: 'EVILRM', blob: 'sealed-3' },
      ] }],
    });
    world.opens['sealed-1'] = 'QZ7K2M-SECRETAB';
    world.opens['sealed-2'] = 'not a code';
    world.service.setUser(ADA, noStoreKeys);
    await flush();
    expect(world.service.state().invites.map((i) => [i.id, i.roomCode])).toEqual([['i1', 'QZ7K2M'], ['i2', ''], ['i3', '']]);

    // One that opens later (the key came meanwhile) names its room at the next refresh.
    world.opens['sealed-3'] = 'ABCDEF-SECRETCD';
    await world.service.actions.refresh();
    expect(world.service.state().invites.map((i) => i.roomCode)).toEqual(['QZ7K2M', '', 'ABCDEF']);
  });
});

describe('friend-list reply', () => {
  it('reads missing lists as empty and drops entries that do not read', () => {
    expect(readFriendLists({ friends: 'no', incoming: null })).toEqual({ friends: [], incoming: [], outgoing: [], blocked: [], invites: [] });
    const lists = readFriendLists({
      friends: [
        { id: 'u2', fid: 'f1', displayName: 'Bo', online: 'yes', room: { code: 'QZ7K2M' }, pubKey: 7, avatarUrl: 3 },
        { id: 'u3', displayName: 'no fid' },
        null,
      ],
      incoming: [{ fid: 'f2' }, { fid: 'f3', displayName: 'Cy', handle: 'cy' }],
      invites: [{ id: 'i1', from: {}, roomCode: 'X', blob: '{}' }, { id: 'i2', from: { displayName: 'Bo' }, roomCode: 'X', blob: '{}' }],
    });
    expect(lists.friends).toEqual([{ id: 'u2', fid: 'f1', displayName: 'Bo', online: false, room: { code: 'QZ7K2M', title: '' } }]);
    expect(lists.incoming).toEqual([{ fid: 'f3', displayName: 'Cy', handle: 'cy' }]);
    expect(lists.invites.map((i) => i.id)).toEqual(['i2']);
  });

  it('keeps only https pictures, in every list, as for room members', () => {
    const pictures = ['https://x.test/a.jpg', 'data:image/svg+xml,<svg onload=alert(1)>', 'javascript:alert(1)', 'http://x.test/a.jpg', 'HTTPS://x.test/a.jpg', '//x.test/a.jpg', 'blob:https://x.test/1'];
    const person = (i: number) => ({ id: `u${i}`, fid: `f${i}`, displayName: `P${i}`, avatarUrl: pictures[i] });
    const everyone = pictures.map((_, i) => person(i));
    const lists = readFriendLists({
      friends: everyone,
      incoming: everyone,
      outgoing: everyone,
      blocked: everyone,
      invites: everyone.map((p) => ({ id: p.id, from: p, roomCode: 'QZ7K2M', blob: '{}' })),
    });
    const shown = [...lists.friends, ...lists.incoming, ...lists.outgoing, ...lists.blocked, ...lists.invites.map((i) => i.from)];
    expect(shown).toHaveLength(pictures.length * 5);
    expect(new Set(shown.map((p) => p.avatarUrl))).toEqual(new Set(['https://x.test/a.jpg', undefined]));
    expect(shown.filter((p) => p.avatarUrl)).toHaveLength(5);
  });

  it('keeps the pictures the service serves from its own origin, and no other http picture', () => {
    const service = new URL(API_ORIGIN);
    const otherPort = `${service.protocol}//${service.hostname}:${Number(service.port || 80) + 1}`;
    const cases: Array<[string, boolean]> = [
      [`${API_ORIGIN}/avatars/u2.jpg`, true],
      [`${API_ORIGIN}/avatars/u2.jpg?v=3`, true],
      [`${otherPort}/avatars/u2.jpg`, false],
      [`${API_ORIGIN}.x.test/avatars/u2.jpg`, false],
      [`${service.protocol}//${service.host}@x.test/avatars/u2.jpg`, false],
      [`${service.protocol}//x.test/avatars/u2.jpg`, false],
    ];
    const lists = readFriendLists({ friends: cases.map(([avatarUrl], i) => ({ id: `u${i}`, fid: `f${i}`, displayName: `P${i}`, avatarUrl })) });
    expect(lists.friends.map((f) => [f.avatarUrl ?? 'dropped', !!f.avatarUrl])).toEqual(cases.map(([url, kept]) => [kept ? url : 'dropped', kept]));
  });
});
