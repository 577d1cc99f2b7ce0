import { describe, expect, it, vi } from 'vitest';
import { ApiClient } from './apiClient';
import { ApiError } from './apiError';
import { createRoomApi } from './roomApi';
import { fakeFetch } from './testFetch';

const BASE = 'https://api.test';

function clientWith(reply: () => Response | Promise<Response>, sessionToken: string | null = null) {
  const { fetchFn, sent } = fakeFetch(reply);
  return { client: new ApiClient({ base: BASE, fetch: fetchFn, sessionToken: () => sessionToken }), sent };
}

const json = (status: number, body: unknown) => () => new Response(JSON.stringify(body), { status });
const text = (status: number, body: string) => () => new Response(body, { status });
const refused = () => () => Promise.reject(new TypeError('Failed to fetch'));

async function failure(run: () => Promise<unknown>): Promise<ApiError> {
  const e = await run().then(() => null, (err: unknown) => err);
  expect(e).toBeInstanceOf(ApiError);
  return e as ApiError;
}

describe('ApiClient.request failures', () => {
  it.each([
    ['a reply naming its error', json(403, { error: 'bad_secret', hint: 1 }), false, { code: 'bad_secret', status: 403 }],
    ['with the reply body as data', json(409, { error: 'conflict', syncVer: 4 }), true, { code: 'conflict', status: 409, data: { error: 'conflict', syncVer: 4 } }],
    ['a reply without error', json(500, { ok: false }), false, { code: 'server_error', status: 500 }],
    ['a reply whose error is not text', json(400, { error: 7 }), false, { code: 'server_error', status: 400 }],
    ['an HTML body', text(500, '<html>oops</html>'), false, { code: 'server_error', status: 500 }],
    ['an HTML body with data asked', text(502, '<html>'), true, { code: 'server_error', status: 502, data: {} }],
    ['no answer at all', refused(), false, { code: 'network', status: 0 }],
    ['no answer, data asked', refused(), true, { code: 'network', status: 0 }],
  ])('%s', async (_name, reply, withData, expected) => {
    const { client } = clientWith(reply);
    const e = await failure(() => client.request('/api/x', { body: {}, withData }));
    expect({ code: e.code, status: e.status, ...(e.data ? { data: e.data } : {}) }).toEqual(expected);
    expect(e.message).toBe(expected.code);
  });

  it('a reply body cut off mid-way is no reply', async () => {
    const broken = new ReadableStream({ pull: (c) => c.error(new TypeError('network error')) });
    const { client } = clientWith(() => new Response(broken, { status: 200 }));
    expect((await failure(() => client.request('/health'))).code).toBe('network');
  });

  it('an aborted request rejects with the abort itself, never "network"', async () => {
    const { client } = clientWith(json(200, {}));
    const ctl = new AbortController();
    ctl.abort();
    const e = await client.request('/api/dm/poll', { session: true, signal: ctl.signal }).catch((err: unknown) => err);
    expect(e).not.toBeInstanceOf(ApiError);
    expect((e as Error).name).toBe('AbortError');
  });
});

describe('ApiClient.request with a deadline', () => {
  // A reply that never comes, and one whose body never ends; neither heeds the abort.
  const hung = () => new Promise<Response>(() => {});
  const endless = () => new Response(new ReadableStream({ pull: () => new Promise(() => {}) }), { status: 200 });

  it.each([['no reply', hung], ['a body that never ends', endless]])('fails as "network" 15 s after %s, or as the transport when asked', async (_what, reply) => {
    vi.useFakeTimers();
    try {
      const { client } = clientWith(reply);
      const plain = client.request('/api/friends', { deadlineMs: 15_000 }).catch((e: unknown) => e);
      const raw = client.request('/api/friends', { deadlineMs: 15_000, transportErrors: true }).catch((e: unknown) => e);
      let settled = false;
      void Promise.all([plain, raw]).then(() => (settled = true));
      await vi.advanceTimersByTimeAsync(14_999);
      expect(settled).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      expect(await plain).toMatchObject({ code: 'network', status: 0 });
      expect((await raw as Error).name).toBe('TimeoutError');
    } finally {
      vi.useRealTimers();
    }
  });

  it('keeps the caller\'s abort and a reply within the deadline as they are', async () => {
    const ctl = new AbortController();
    ctl.abort();
    const { client } = clientWith(json(200, { ok: 1 }));
    expect(((await client.request('/x', { signal: ctl.signal, deadlineMs: 15_000 }).catch((e: unknown) => e)) as Error).name).toBe('AbortError');
    expect(await client.request('/x', { deadlineMs: 15_000 })).toEqual({ ok: 1 });
  });
});

describe('ApiClient.request replies', () => {
  it.each([
    ['an empty body', text(200, ''), {}],
    ['a body that is not JSON', text(200, 'ok'), {}],
    ['a JSON null', text(200, 'null'), {}],
    ['a JSON object', json(200, { code: 'ABC123' }), { code: 'ABC123' }],
  ])('%s', async (_name, reply, expected) => {
    expect(await clientWith(reply).client.request('/api/x')).toEqual(expected);
  });

  it('sends JSON to the base address with the right method and headers', async () => {
    const { client, sent } = clientWith(json(200, {}), 'sess-1');
    await client.request('/health');
    await client.request('/api/a', { body: { x: 1 }, token: 'room-tok' });
    await client.request('/api/b', { body: null, session: true });
    await client.request('/api/c', { method: 'POST' });
    expect(sent).toEqual([
      { url: `${BASE}/health`, method: 'GET', headers: { 'content-type': 'application/json' }, body: undefined },
      { url: `${BASE}/api/a`, method: 'POST', headers: { 'content-type': 'application/json', authorization: 'Bearer room-tok' }, body: '{"x":1}' },
      { url: `${BASE}/api/b`, method: 'POST', headers: { 'content-type': 'application/json', authorization: 'Bearer sess-1' }, body: 'null' },
      { url: `${BASE}/api/c`, method: 'POST', headers: { 'content-type': 'application/json' }, body: undefined },
    ]);
  });

  it('sends no authorization in session mode while no session is stored', async () => {
    const { client, sent } = clientWith(json(200, {}), null);
    await client.request('/api/friends', { session: true });
    expect(sent[0]!.headers).toEqual({ 'content-type': 'application/json' });
  });
});

describe('roomApi stored chat files', () => {
  const api = (reply: () => Response | Promise<Response>) => {
    const { client, sent } = clientWith(reply);
    return { room: createRoomApi({ client, clientId: () => 'c-x', now: () => 0 }), sent };
  };

  it('uploads raw sealed bytes with the room token and URI-encoded query', async () => {
    const { room, sent } = api(json(200, {}));
    const bytes = new Uint8Array([1, 2, 3]);
    await room.chatUpload('ABC123', 'tok', 'lz-1abc', 'a+b/c==', 'Ayşe & Co', bytes);
    expect(sent[0]).toEqual({
      url: `${BASE}/api/rooms/ABC123/chat/file/lz-1abc?meta=a%2Bb%2Fc%3D%3D&name=Ay%C5%9Fe%20%26%20Co`,
      method: 'POST',
      headers: { authorization: 'Bearer tok', 'content-type': 'application/octet-stream' },
      body: bytes,
    });
  });

  it.each([
    ['a named error', json(409, { error: 'exists' }), 'exists', 409],
    ['no JSON', text(500, 'boom'), 'server_error', 500],
  ])('an upload refused with %s raises ApiError', async (_name, reply, code, status) => {
    const e = await failure(() => api(reply).room.chatUpload('R', 't', 'f', 'm', 'n', new Uint8Array(1)));
    expect([e.code, e.status]).toEqual([code, status]);
  });

  const HOSTILE = ['../../../../health?via=history', 'a/b', 'x#y', '%2e%2e', '..\\x'];
  const calls: Array<[string, (r: ReturnType<typeof createRoomApi>, id: string) => Promise<unknown>, (id: string) => string]> = [
    ['a file download', (r, id) => r.chatDownload('ROOM42', 't', id), (id) => `/api/rooms/ROOM42/chat/file/${id}`],
    ['a file upload', (r, id) => r.chatUpload('ROOM42', 't', id, 'm', 'n', new Uint8Array(1)), (id) => `/api/rooms/ROOM42/chat/file/${id}`],
    ['the history of a room', (r, id) => r.chatHistory(id, 't'), (id) => `/api/rooms/${id}/chat`],
    ['the clips of a room', (r, id) => r.roomSfx(id), (id) => `/api/rooms/${id}/sfx`],
  ];

  it.each(calls)('puts each id into %s as one segment of its own path', async (_what, call, path) => {
    for (const id of HOSTILE) {
      const { room, sent } = api(json(200, {}));
      await call(room, id).catch(() => {});
      const url = new URL(sent[0]!.url);
      expect(url.pathname, id).toBe(path(encodeURIComponent(id)));
      expect(decodeURIComponent(url.pathname), id).toBe(path(id));
      expect(url.search.includes('via=history'), id).toBe(false);
    }
  });

  it.each(calls)('sends nothing for %s with an id the URL would read as a step of the path', async (_what, call) => {
    for (const id of ['..', '.', '']) {
      const { room, sent } = api(json(200, {}));
      await expect(call(room, id), id).rejects.toMatchObject({ code: 'not_found' });
      expect(sent, id).toEqual([]);
    }
  });

  it('uploads and downloads let the transport error rise unchanged', async () => {
    const { room } = api(refused());
    await expect(room.chatUpload('R', 't', 'f', 'm', 'n', new Uint8Array(1))).rejects.toThrow(TypeError);
    await expect(room.chatDownload('R', 't', 'f')).rejects.toThrow(TypeError);
  });

  it('downloads the bytes with only the authorization header', async () => {
    const { room, sent } = api(() => new Response(new Uint8Array([9, 8, 7])));
    expect(await room.chatDownload('ABC123', 'tok', 'f-1')).toEqual(new Uint8Array([9, 8, 7]));
    expect(sent[0]).toMatchObject({ url: `${BASE}/api/rooms/ABC123/chat/file/f-1`, method: 'GET', headers: { authorization: 'Bearer tok' } });
  });

  it.each([404, 401, 500])('a download answered %i is "not_found" with that status', async (status) => {
    const e = await failure(() => api(json(status, { error: 'unauthorized' })).room.chatDownload('R', 't', 'f'));
    expect([e.code, e.status]).toEqual(['not_found', status]);
  });
});
