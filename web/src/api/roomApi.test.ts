import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiClient } from './apiClient';
import { createRoomApi } from './roomApi';
import { fakeFetch } from './testFetch';

function setup(session: string | null = null, reply: () => Response | Promise<Response> = () => new Response('{}')) {
  const { fetchFn, sent } = fakeFetch(reply);
  const client = new ApiClient({ base: 'https://api.test', fetch: fetchFn, sessionToken: () => session });
  let clock = 0;
  const room = createRoomApi({ client, clientId: () => 'c-abcdefghijkl', now: () => (clock += 12.6) });
  const body = (i = 0) => JSON.parse(sent[i]!.body as string);
  return { room, sent, body };
}

afterEach(() => vi.useRealTimers());

describe('roomApi creation and tokens', () => {
  it.each([
    ['a guest', null],
    ['a signed-in user', 'sess-9'],
  ])('%s sends session %s', async (_name, session) => {
    const { room, sent, body } = setup(session);
    await room.createRoom('Game room', 'p'.repeat(64));
    await room.token('ABC123', 'p'.repeat(64), 'Ada', 'Game room');
    expect(body(0)).toEqual({ title: 'Game room', proof: 'p'.repeat(64), cid: 'c-abcdefghijkl', session });
    expect(body(1)).toEqual({ room: 'ABC123', proof: 'p'.repeat(64), name: 'Ada', title: 'Game room', cid: 'c-abcdefghijkl', session });
    // Neither carries a bearer: the proof is what admits the caller.
    expect(sent.map((r) => [r.method, r.url, r.headers.authorization])).toEqual([
      ['POST', 'https://api.test/api/rooms', undefined],
      ['POST', 'https://api.test/api/token', undefined],
    ]);
  });

  // A join waits on both under the window's cover: neither may wait for ever.
  it.each([
    ['createRoom', (room: ReturnType<typeof setup>['room']) => room.createRoom('Game room', 'p')],
    ['token', (room: ReturnType<typeof setup>['room']) => room.token('ABC123', 'p', 'Ada')],
  ])('%s that never answers fails as "network" after 15 s', async (_name, call) => {
    vi.useFakeTimers();
    const { room } = setup(null, () => new Promise<Response>(() => {}));
    const failed = call(room).catch((e: unknown) => e);
    let settled = false;
    void failed.then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(14_999);
    expect(settled, 'still waiting just before 15 s').toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await failed).toMatchObject({ code: 'network', status: 0 });
  });

  it('leaves the title out of a token request that has none', async () => {
    const { room, body } = setup();
    await room.token('ABC123', 'p', 'Ada');
    expect(body()).not.toHaveProperty('title');
  });
});

describe('roomApi room-token calls', () => {
  it('each sends its documented request with the room token', async () => {
    const { room, sent } = setup();
    const calls: Array<[Promise<unknown>, string, string, unknown]> = [
      [room.rename('R1', 't', 'New'), 'POST', '/api/rooms/R1/rename', { title: 'New' }],
      [room.kick('R1', 't', 'c-1'), 'POST', '/api/rooms/R1/kick', { identity: 'c-1' }],
      [room.moderate('R1', 't', 'c-1', 'chatoff'), 'POST', '/api/rooms/R1/moderate', { identity: 'c-1', what: 'chatoff' }],
      [room.setAdmin('R1', 't', 'c-2', false), 'POST', '/api/rooms/R1/admins', { cid: 'c-2', admin: false }],
      [room.persist('R1', 't', true), 'POST', '/api/rooms/R1/persist', { on: true }],
      [room.setMotd('R1', 't', 'hi'), 'POST', '/api/rooms/R1/motd', { text: 'hi' }],
      [room.ban('R1', 't', 'c-3'), 'POST', '/api/rooms/R1/ban', { identity: 'c-3' }],
      [room.unban('R1', 't', 'c-3'), 'POST', '/api/rooms/R1/unban', { id: 'c-3' }],
      [room.roomAdminInfo('R1', 't'), 'GET', '/api/rooms/R1', undefined],
      [room.chatHistory('R1', 't'), 'GET', '/api/rooms/R1/chat', undefined],
      [room.chatStore('R1', 't', { id: 'i', ts: 1, body: 'b', name: 'n' }), 'POST', '/api/rooms/R1/chat', { id: 'i', ts: 1, body: 'b', name: 'n' }],
      [room.uploadSfx('R1', 't', 'Horn', 'SUQz'), 'POST', '/api/rooms/R1/sfx', { label: 'Horn', data: 'SUQz' }],
      [room.deleteSfx('R1', 't', 's1'), 'POST', '/api/rooms/R1/sfx/delete', { id: 's1' }],
    ];
    await Promise.all(calls.map((c) => c[0]));
    expect(sent.map((r) => [r.method, r.url.replace('https://api.test', ''), r.body === undefined ? undefined : JSON.parse(r.body as string)])).toEqual(
      calls.map(([, method, path, body]) => [method, path, body]),
    );
    for (const r of sent) expect(r.headers.authorization).toBe('Bearer t');
  });

  it('fetches the room clips without a bearer', async () => {
    const { room, sent } = setup('sess-9');
    await room.roomSfx('R1');
    expect(sent[0]).toMatchObject({ method: 'GET', url: 'https://api.test/api/rooms/R1/sfx', headers: { 'content-type': 'application/json' } });
    expect(sent[0]!.headers.authorization).toBeUndefined();
  });
});

describe('roomApi feedback and ping', () => {
  it.each([
    ['with a session', 'sess-9', 'Bearer sess-9'],
    ['without a session', null, undefined],
  ])('feedback %s', async (_name, session, authorization) => {
    const { room, sent, body } = setup(session);
    const fields = { message: 'm', version: '0.1.63', platform: 'web Linux en-US', context: 'home' };
    await room.feedback(fields);
    expect(body()).toEqual(fields);
    expect(sent[0]!.headers.authorization).toBe(authorization);
  });

  it('ping gives the round trip in whole milliseconds, also without a JSON body', async () => {
    const { room, sent } = setup(null, () => new Response(''));
    expect(await room.ping()).toBe(13);
    expect(sent[0]).toMatchObject({ method: 'GET', url: 'https://api.test/health' });
  });

  it('a failed ping raises', async () => {
    const { room } = setup(null, () => new Response('{"error":"down"}', { status: 503 }));
    await expect(room.ping()).rejects.toMatchObject({ code: 'down', status: 503 });
  });
});
