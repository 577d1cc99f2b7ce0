import { beforeAll, describe, expect, it } from 'vitest';
import { hashPassword, type PasswordHash } from '../accounts/passwords.ts';
import { jsonCaller, useTestServer } from '../testServer.ts';
import { FriendStore, OFFLINE_AFTER_MS } from './friendStore.ts';

const server = useTestServer();

type Json = Record<string, any>;
const call = jsonCaller(server.base);
const post = (token: string, path: string, body: unknown) => call('POST', path, token, body);
const outcome = async (reply: Promise<[number, Json]>) => {
  const [status, json] = await reply;
  return [status, json.error ?? 'ok'];
};
const lists = async (token: string) => (await call('GET', '/api/friends', token))[1];

let password: PasswordHash;
beforeAll(async () => {
  password = await hashPassword('long enough 1');
});

let n = 0;
/** A verified, signed-in account made straight in the store (no mail round trip). */
function person(name: string, extra: { verified?: boolean; pubKey?: string } = {}) {
  n += 1;
  const store = server.dev().accounts;
  const account = store.add({ email: `${name.toLowerCase()}${n}+tag@example.test`, password, displayName: name, firstName: name, lastName: 'X', handle: `${name.toLowerCase()}_${n}` });
  Object.assign(account, { verified: extra.verified ?? true }, extra.pubKey ? { pubKey: extra.pubKey } : {});
  return { id: account.id, email: account.email, handle: account.handle!, token: store.openSession(account), name };
}

/** Two people who are friends. */
async function friends() {
  const a = person('Ada', { pubKey: '{"kty":"EC","who":"ada"}' });
  const b = person('Bo');
  const [, reply] = await post(a.token, '/api/friends/request', { to: b.handle });
  await post(b.token, '/api/friends/accept', { id: reply.id });
  return { a, b, fid: reply.id as string };
}

describe('friend requests', () => {
  it('goes from request to friendship, with each side seeing the other, presence and public key included', async () => {
    const a = person('Ada', { pubKey: '{"kty":"EC"}' });
    const b = person('Bo');
    const [status, reply] = await post(a.token, '/api/friends/request', { to: `@${b.handle.toUpperCase()}` });
    expect([status, reply.status]).toEqual([200, 'pending']);
    expect((await lists(a.token)).outgoing).toEqual([{ fid: reply.id, displayName: 'Bo', handle: b.handle }]);
    expect(await lists(b.token)).toEqual({
      friends: [],
      incoming: [{ fid: reply.id, displayName: 'Ada', handle: a.handle }],
      outgoing: [],
      blocked: [],
      invites: [],
    });

    expect(await outcome(post(a.token, '/api/friends/accept', { id: reply.id })), 'only the asked one accepts').toEqual([404, 'not_found']);
    expect(await outcome(post(b.token, '/api/friends/accept', { id: reply.id }))).toEqual([200, 'ok']);
    expect(server.dev().friends.areFriends(a.id, b.id)).toBe(true);
    expect(server.dev().friends.pubKeyOf(a.id)).toBe('{"kty":"EC"}');

    await post(a.token, '/api/me/presence', { room: 'QZ7K2M', title: '  Evening  ' });
    const seenByB = await lists(b.token);
    expect(seenByB.friends).toEqual([{ id: a.id, fid: reply.id, displayName: 'Ada', handle: a.handle, online: true, room: { code: 'QZ7K2M', title: 'Evening' }, pubKey: '{"kty":"EC"}' }]);
    expect(seenByB.incoming).toEqual([]);
    expect((await lists(a.token)).friends).toEqual([{ id: b.id, fid: reply.id, displayName: 'Bo', handle: b.handle, online: false }]);

    await post(a.token, '/api/me/presence', { room: null, title: '' });
    const outOfRoom = (await lists(b.token)).friends[0];
    expect([outOfRoom.online, 'room' in outOfRoom]).toEqual([true, false]);
    await post(a.token, '/api/me/logout', {});
    expect((await lists(b.token)).friends[0].online, 'signed out is offline at once').toBe(false);
  });

  it('finds people by handle, e-mail or account id and refuses what cannot be asked', async () => {
    const a = person('Ada');
    const b = person('Bo');
    const hidden = person('Cy', { verified: false });
    expect((await post(a.token, '/api/friends/request', { to: ` ${b.email.toUpperCase()} ` }))[1].status).toBe('pending');
    expect(await outcome(post(a.token, '/api/friends/request', { userId: b.id }))).toEqual([409, 'already_requested']);
    const [, crossing] = await post(b.token, '/api/friends/request', { userId: a.id });
    expect(crossing.status, 'a request to someone who asked first makes friends').toBe('accepted');

    const refused: [unknown, unknown[]][] = [
      [{ to: b.handle }, [409, 'already_friends']],
      [{ to: a.handle }, [400, 'self']],
      [{ to: 'nobody_here' }, [404, 'not_found']],
      [{ to: hidden.handle }, [404, 'not_found']],
      [{ userId: 'u-missing' }, [404, 'not_found']],
      [{ to: '' }, [400, 'bad_target']],
      [{}, [400, 'bad_target']],
    ];
    for (const [body, expected] of refused) expect(await outcome(post(a.token, '/api/friends/request', body)), JSON.stringify(body)).toEqual(expected);
    expect(await outcome(call('GET', '/api/friends'))).toEqual([401, 'unauthorized']);
  });

  it('declines, withdraws and removes', async () => {
    const a = person('Ada');
    const b = person('Bo');
    const [, first] = await post(a.token, '/api/friends/request', { to: b.handle });
    expect(await outcome(post(a.token, '/api/friends/decline', { id: first.id })), 'the asker cannot decline').toEqual([404, 'not_found']);
    expect(await outcome(post(b.token, '/api/friends/decline', { id: first.id }))).toEqual([200, 'ok']);
    const [, second] = await post(a.token, '/api/friends/request', { to: b.handle });
    expect(await outcome(post(b.token, '/api/friends/remove', { id: second.id })), 'only the asker withdraws').toEqual([404, 'not_found']);
    expect(await outcome(post(a.token, '/api/friends/remove', { id: second.id }))).toEqual([200, 'ok']);
    expect(await lists(b.token)).toMatchObject({ incoming: [], friends: [] });

    const pair = await friends();
    expect(await outcome(post(pair.b.token, '/api/friends/remove', { id: pair.fid }))).toEqual([200, 'ok']);
    expect((await lists(pair.a.token)).friends).toEqual([]);
    expect(server.dev().friends.areFriends(pair.a.id, pair.b.id)).toBe(false);
    expect(await outcome(post(pair.a.token, '/api/friends/remove', { id: 42 }))).toEqual([400, 'bad_request']);
  });

  it('blocks: the friendship and its invitations end, neither can ask the other until unblocked', async () => {
    const { a, b } = await friends();
    await post(a.token, '/api/friends/invite', { to: b.id, room: 'QZ7K2M', blob: '{"sealed":1}' });
    const [, blocked] = await post(b.token, '/api/friends/block', { userId: a.id });
    expect(await lists(b.token)).toEqual({ friends: [], incoming: [], outgoing: [], blocked: [{ fid: blocked.id, displayName: 'Ada', handle: a.handle }], invites: [] });
    expect(await lists(a.token)).toMatchObject({ friends: [], blocked: [] });
    expect(await outcome(post(a.token, '/api/friends/request', { userId: b.id }))).toEqual([403, 'blocked']);
    expect(await outcome(post(b.token, '/api/friends/request', { userId: a.id }))).toEqual([403, 'blocked']);
    expect(await outcome(post(a.token, '/api/friends/invite', { to: b.id, room: 'QZ7K2M', blob: 'x' }))).toEqual([403, 'not_friends']);
    expect((await post(b.token, '/api/friends/block', { userId: a.id }))[1].id, 'blocking twice keeps one block').toBe(blocked.id);
    expect(await outcome(post(b.token, '/api/friends/block', { userId: b.id }))).toEqual([400, 'self']);

    expect(await outcome(post(a.token, '/api/friends/unblock', { id: blocked.id })), 'only the blocker unblocks').toEqual([404, 'not_found']);
    expect(await outcome(post(b.token, '/api/friends/unblock', { id: blocked.id }))).toEqual([200, 'ok']);
    expect((await lists(b.token)).blocked).toEqual([]);
    expect((await post(a.token, '/api/friends/request', { userId: b.id }))[1].status).toBe('pending');
  });
});

describe('invitations and look-up', () => {
  it('keeps the envelope as it came, for the friend alone, until the friend acknowledges it', async () => {
    const { a, b } = await friends();
    const blob = '{"epk":{"kty":"EC"},"iv":"AAAA","ct":"BBBB"}';
    expect(await outcome(post(a.token, '/api/friends/invite', { to: b.id, room: 'QZ7K2M', blob: 'older' }))).toEqual([200, 'ok']);
    await post(a.token, '/api/friends/invite', { to: b.id, room: 'QZ7K2M', blob });
    const { invites } = await lists(b.token);
    expect(invites).toEqual([{ id: expect.any(String), from: { displayName: 'Ada', handle: a.handle }, roomCode: 'QZ7K2M', blob }]);
    expect((await lists(a.token)).invites).toEqual([]);

    const stranger = person('Cy');
    expect(await outcome(post(stranger.token, '/api/friends/invite', { to: b.id, room: 'QZ7K2M', blob }))).toEqual([403, 'not_friends']);
    for (const bad of [{ to: b.id, room: 'no spaces', blob }, { to: b.id, room: 'QZ7K2M', blob: 'x'.repeat(5000) }, { to: b.id, room: 'QZ7K2M' }])
      expect(await outcome(post(a.token, '/api/friends/invite', bad))).toEqual([400, 'bad_request']);

    expect(await outcome(post(a.token, '/api/friends/invite/ack', { id: invites[0].id })), 'only the recipient acknowledges').toEqual([404, 'not_found']);
    expect(await outcome(post(b.token, '/api/friends/invite/ack', { id: invites[0].id }))).toEqual([200, 'ok']);
    expect((await lists(b.token)).invites).toEqual([]);
  });

  it('looks people up by handle or e-mail, plus sign included, and shows their card only', async () => {
    const a = person('Ada');
    const b = person('Bo');
    for (const q of [b.handle, `@${b.handle}`, b.email])
      expect(await call('GET', `/api/users/lookup?q=${encodeURIComponent(q)}`, a.token), q).toEqual([200, { user: { displayName: 'Bo', handle: b.handle } }]);
    expect(await outcome(call('GET', '/api/users/lookup?q=nobody_here', a.token))).toEqual([404, 'not_found']);
    expect(await outcome(call('GET', '/api/users/lookup?q=', a.token))).toEqual([400, 'bad_target']);
  });

  it('refuses a presence beat that names no room code', async () => {
    const a = person('Ada');
    for (const body of [{ room: 'has space', title: '' }, { room: 7, title: '' }, { room: 'QZ7K2M', title: 5 }])
      expect(await outcome(post(a.token, '/api/me/presence', body)), JSON.stringify(body)).toEqual([400, 'bad_request']);
  });
});

describe('presence', () => {
  it('counts a beat as online for 50 s', () => {
    let now = 1_000_000;
    const store = new FriendStore(() => now);
    store.beat('u1', 'QZ7K2M', 'Evening');
    now += OFFLINE_AFTER_MS - 1;
    expect(store.presenceOf('u1')).toMatchObject({ room: 'QZ7K2M' });
    now += 1;
    expect(store.presenceOf('u1')).toBeUndefined();
  });
});
