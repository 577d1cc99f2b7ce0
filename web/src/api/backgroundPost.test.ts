import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { postInBackground } from './backgroundPost';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

it('cuts a background post the service leaves open after 15 s, and leaves an answered one alone', async () => {
  const signals: AbortSignal[] = [];
  const hung = vi.fn(async (_url: RequestInfo | URL, init?: RequestInit) => {
    signals.push(init!.signal!);
    return new Promise<Response>(() => {});
  });
  postInBackground(hung as typeof fetch, 'https://api.test/api/report', { level: 'error' }, true);
  expect(hung.mock.calls[0]![1]).toMatchObject({ method: 'POST', keepalive: true, body: '{"level":"error"}' });
  await vi.advanceTimersByTimeAsync(14_999);
  expect(signals[0]!.aborted).toBe(false);
  await vi.advanceTimersByTimeAsync(1);
  expect(signals[0]!.aborted).toBe(true);

  const answered = vi.fn(async (_url: RequestInfo | URL, init?: RequestInit) => (signals.push(init!.signal!), new Response('{}')));
  postInBackground(answered as typeof fetch, 'https://api.test/api/ping', {});
  await vi.advanceTimersByTimeAsync(0);
  expect(vi.getTimerCount()).toBe(0);
  expect(signals[1]!.aborted).toBe(false);
});
