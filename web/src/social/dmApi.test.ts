import { describe, expect, it } from 'vitest';
import { ApiClient } from '../api/apiClient';
import { ApiError } from '../api/apiError';
import { fakeFetch } from '../api/testFetch';
import { createDmApi } from './dmApi';

function apiWith(reply: () => Response | Promise<Response>) {
  const { fetchFn, sent } = fakeFetch(reply);
  return { dm: createDmApi(new ApiClient({ base: 'https://api.test', fetch: fetchFn, sessionToken: () => 'sess' })), sent };
}
const json = (status: number, body: unknown) => () => new Response(JSON.stringify(body), { status });

describe('the direct-message service calls', () => {
  it('send the session, the peer encoded into the history address and the sealed fields only', async () => {
    const { dm, sent } = apiWith(json(200, { message: { id: 'm1', from: 'me', to: 'u+1', ts: 7, extra: 1 } }));
    await dm.history('u+1/x');
    expect(await dm.send('u+1', { body: 'Ym9keQ==', iv: 'aXY=' })).toEqual({ id: 'm1', from: 'me', to: 'u+1', ts: 7 });
    await dm.read('u+1');
    await dm.remove('u+1');
    await dm.poll(1_800_000_000_123, new AbortController().signal);
    expect(sent.map((r) => [r.method, r.url.replace('https://api.test', ''), r.body, r.headers.authorization])).toEqual([
      ['GET', '/api/dm/history?with=u%2B1%2Fx', undefined, 'Bearer sess'],
      ['POST', '/api/dm/send', '{"to":"u+1","body":"Ym9keQ==","iv":"aXY="}', 'Bearer sess'],
      ['POST', '/api/dm/read', '{"with":"u+1"}', 'Bearer sess'],
      ['POST', '/api/dm/delete', '{"with":"u+1"}', 'Bearer sess'],
      ['GET', '/api/dm/poll?since=1800000000123', undefined, 'Bearer sess'],
    ]);
  });

  it('send a call made for one user only while the stored session is that user\'s', async () => {
    const { fetchFn, sent } = fakeFetch(json(200, { messages: [], now: 5 }));
    let stored = 'u1';
    const dm = createDmApi(new ApiClient({ base: 'https://api.test', fetch: fetchFn, sessionToken: () => `tok-${stored}`, sessionUser: () => stored }));
    await dm.poll(1, new AbortController().signal, 'u1');
    stored = 'u2';
    const calls = [
      dm.poll(1, new AbortController().signal, 'u1'),
      dm.history('bo', 'u1'),
      dm.read('bo', 'u1'),
      dm.remove('bo', 'u1'),
      dm.send('bo', { body: 'Ym9keQ==', iv: 'aXY=' }, 'u1'),
    ];
    for (const call of calls) await expect(call).rejects.toMatchObject({ code: 'session_changed' });
    expect(sent.map((r) => [r.url.replace('https://api.test', ''), r.headers.authorization])).toEqual([['/api/dm/poll?since=1', 'Bearer tok-u1']]);
  });

  it('reads a poll reply defensively: a missing time keeps since, odd counts and entries are left out', async () => {
    const { dm } = apiWith(json(200, { now: 'soon', messages: [{ id: 'm', from: 'bo', to: 'me', ts: 5 }, { id: 'x' }], unread: { bo: 2, cy: -1, di: '3' } }));
    const reply = await dm.poll(42, new AbortController().signal);
    expect(reply).toEqual({ now: 42, messages: [{ id: 'm', from: 'bo', to: 'me', ts: 5, read: false, iv: '', body: '' }], unread: new Map([['bo', 2]]) });
  });

  it('an aborted poll rejects with the abort itself', async () => {
    const ctl = new AbortController();
    ctl.abort();
    const e = await apiWith(json(200, {})).dm.poll(0, ctl.signal).catch((err: unknown) => err);
    expect([e instanceof ApiError, (e as Error).name]).toEqual([false, 'AbortError']);
  });

  it.each([
    ['a refusal', json(403, { error: 'not_friends' }), new ApiError('not_friends', 403)],
    ['a reply without a token', json(200, { url: 'ws://x' }), new ApiError('server_error', 200)],
  ])('the share token: %s raises ApiError', async (_name, reply, error) => {
    await expect(apiWith(reply).dm.requestShareToken('bo')).rejects.toEqual(error);
  });

  it('the share token: no answer raises the transport\'s own failure; an answer gives url and token', async () => {
    await expect(apiWith(() => Promise.reject(new TypeError('Failed to fetch'))).dm.requestShareToken('bo')).rejects.toThrow(TypeError);
    const { dm, sent } = apiWith(json(200, { url: 'ws://rooms.test', token: 'jwt' }));
    expect(await dm.requestShareToken('bo')).toEqual({ url: 'ws://rooms.test', token: 'jwt' });
    expect(sent[0]).toMatchObject({ method: 'POST', url: 'https://api.test/api/dm/share/token', body: '{"with":"bo"}', headers: { authorization: 'Bearer sess' } });
  });
});
