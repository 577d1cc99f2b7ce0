import { describe, expect, it } from 'vitest';
import { checkHealth } from './health';

const reply = (status: number) => async () => new Response('{}', { status });

describe('checkHealth', () => {
  it.each([
    ['200 is up', reply(200), { ok: true }],
    ['503 is down with the status', reply(503), { ok: false, reason: 'HTTP 503' }],
    ['a refused connection is down', async () => { throw new TypeError('Failed to fetch'); }, { ok: false, reason: 'Failed to fetch' }],
  ])('%s', async (_name, fetchFn, expected) => {
    expect(await checkHealth('http://x', fetchFn as typeof fetch)).toEqual(expected);
  });
});
