import { describe, expect, it } from 'vitest';
import { FEEDBACK_PER_WINDOW, FEEDBACK_WINDOW_MS, registerFeedback } from './feedback.ts';
import type { Reply, Request, Routes } from './http.ts';

/** The feedback routes over a clock the test moves; `tok-<id>` is a session of account <id>. */
function service() {
  const routes: Routes = new Map();
  const clock = { now: 1_000_000 };
  registerFeedback(routes, { accountOf: (token) => token?.match(/^tok-(\w+)$/)?.[1] ?? null, now: () => clock.now });
  const call = (route: string, body?: unknown, token?: string) => {
    const req = {
      method: route.split(' ')[0]!,
      path: route.split(' ')[1]!,
      query: new URLSearchParams(),
      params: {},
      headers: token ? { authorization: `Bearer ${token}` } : {},
      body: Buffer.from(body === undefined ? '' : typeof body === 'string' ? body : JSON.stringify(body)),
    } as Request;
    return routes.get(route)!(req) as Reply;
  };
  const send = (body: unknown, token?: string) => call('POST /api/feedback', body, token);
  return { clock, send, received: () => call('GET /__feedback').json as Array<Record<string, unknown>> };
}

const REPORT = { message: 'x'.repeat(4000), version: '0.1.63', platform: 'web Linux x86_64 en-US', context: 'home' };

describe('bug reports', () => {
  it('keeps a report of 4,000 characters whole, with the account of its session', () => {
    const s = service();
    expect(s.send(REPORT, 'tok-ada')).toEqual({ status: 200, json: { ok: true } });
    expect(s.send({ ...REPORT, message: 'no session' })).toEqual({ status: 200, json: { ok: true } });
    expect(s.received()).toEqual([
      { ...REPORT, account: 'ada', at: 1_000_000 },
      { ...REPORT, message: 'no session', account: null, at: 1_000_000 },
    ]);
  });

  it.each([
    ['a longer message', { ...REPORT, message: 'x'.repeat(4001) }],
    ['a blank message', { ...REPORT, message: ' \n ' }],
    ['no version', { ...REPORT, version: undefined }],
    ['a context that is no text', { ...REPORT, context: 7 }],
    ['no JSON object', '[1]'],
  ])('refuses %s', (_, body) => {
    const s = service();
    expect(s.send(body)).toEqual({ status: 400, json: { error: 'bad_request' } });
    expect(s.received()).toEqual([]);
  });

  it('refuses a sender past its allowance until the window has passed; others keep theirs', () => {
    const s = service();
    for (let i = 0; i < FEEDBACK_PER_WINDOW; i++) expect(s.send(REPORT, 'tok-ada').status).toBe(200);
    expect(s.send(REPORT, 'tok-ada')).toEqual({ status: 429, json: { error: 'rate_limited' } });
    expect(s.send(REPORT, 'tok-bo').status).toBe(200);
    expect(s.send(REPORT).status).toBe(200);
    s.clock.now += FEEDBACK_WINDOW_MS - 1;
    expect(s.send(REPORT, 'tok-ada').status).toBe(429);
    s.clock.now += 1;
    expect(s.send(REPORT, 'tok-ada').status).toBe(200);
    expect(s.received()).toHaveLength(FEEDBACK_PER_WINDOW + 3);
  });
});
