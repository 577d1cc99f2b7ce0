import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { startDmPoll, type PollReply } from './dmPoll';

interface Call {
  since: number;
  at: number;
  signal: AbortSignal;
  answer(reply: Partial<PollReply>): void;
  fail(): void;
}

/** A poll whose requests the test answers one by one; it counts requests in flight. */
function scriptedPoll() {
  const calls: Call[] = [];
  let inFlight = 0;
  let maxInFlight = 0;
  const handled: PollReply[] = [];
  const deps = {
    now: () => Date.now(),
    setTimeout: (run: () => void, ms: number) => setTimeout(run, ms),
    handle: async (reply: PollReply) => void handled.push(reply),
    poll: (since: number, signal: AbortSignal) =>
      new Promise<PollReply>((resolve, reject) => {
        if (signal.aborted) return reject(new DOMException('aborted', 'AbortError'));
        inFlight += 1;
        maxInFlight = Math.max(maxInFlight, inFlight);
        const done = () => (inFlight -= 1);
        signal.addEventListener('abort', () => (done(), reject(new DOMException('aborted', 'AbortError'))));
        calls.push({
          since, at: Date.now(), signal,
          answer: (r) => (done(), resolve({ now: since, messages: [], unread: new Map(), ...r })),
          fail: () => (done(), reject(new TypeError('Failed to fetch'))),
        });
      }),
  };
  return { deps, calls, handled, maxInFlight: () => maxInFlight };
}

const START = 1_800_000_000_000;
beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(START);
});
afterEach(() => vi.useRealTimers());

const settle = () => vi.advanceTimersByTimeAsync(0);

describe('the direct-message poll', () => {
  it('waits 3 s, then 6 s after failures; goes again at once after a reply; a later failure waits 3 s again', async () => {
    const p = scriptedPoll();
    const stop = startDmPoll(p.deps);
    await settle();
    const gaps: number[] = [];
    /** Ends the latest request; the next one must not go out before `waitMs`, and must at `waitMs`. */
    const step = async (outcome: 'fail' | 'answer', waitMs: number) => {
      const call = p.calls.at(-1)!;
      if (outcome === 'fail') call.fail();
      else call.answer({});
      await settle();
      if (waitMs > 0) {
        await vi.advanceTimersByTimeAsync(waitMs - 1);
        expect(p.calls.at(-1)).toBe(call);
        await vi.advanceTimersByTimeAsync(1);
      }
      expect(p.calls.at(-1)).not.toBe(call);
      gaps.push(p.calls.at(-1)!.at - call.at);
    };
    await step('fail', 3_000);
    await step('fail', 6_000);
    await step('answer', 0);
    await step('fail', 3_000);
    expect(gaps).toEqual([3_000, 6_000, 0, 3_000]);
    expect(p.maxInFlight()).toBe(1);
    stop();
  });

  it('doubles up to 30 s and stays there', async () => {
    const p = scriptedPoll();
    const stop = startDmPoll(p.deps);
    await settle();
    const waits: number[] = [];
    for (let i = 0; i < 7; i += 1) {
      const before = p.calls.length;
      const at = Date.now();
      p.calls.at(-1)!.fail();
      while (p.calls.length === before) await vi.advanceTimersByTimeAsync(1_000);
      waits.push(Date.now() - at);
    }
    expect(waits).toEqual([3_000, 6_000, 12_000, 24_000, 30_000, 30_000, 30_000]);
    expect(p.maxInFlight()).toBe(1);
    stop();
  });

  it('asks from the local start time, then from the latest of since, the reply time and every message time', async () => {
    const p = scriptedPoll();
    const stop = startDmPoll(p.deps);
    await settle();
    const msg = (ts: number) => ({ id: `m${ts}`, from: 'bo', to: 'me', ts, read: false, iv: '', body: '' });
    p.calls[0]!.answer({ now: START + 10, messages: [msg(START + 30), msg(START + 20)] });
    await settle();
    p.calls[1]!.answer({ now: START + 5, messages: [] });
    await settle();
    p.calls[2]!.answer({ now: START + 99, messages: [msg(START + 50)] });
    await settle();
    expect(p.calls.map((c) => c.since)).toEqual([START, START + 30, START + 30, START + 99]);
    expect(p.handled).toHaveLength(3);
    stop();
  });

  it('cuts a request that is still open after 60 s and goes on as after a failure, one at a time', async () => {
    const p = scriptedPoll();
    const stop = startDmPoll(p.deps);
    await settle();
    await vi.advanceTimersByTimeAsync(60_000 - 1);
    expect([p.calls.length, p.calls[0]!.signal.aborted], 'a long poll the service still holds stays open').toEqual([1, false]);
    await vi.advanceTimersByTimeAsync(1);
    expect(p.calls[0]!.signal.aborted).toBe(true);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(p.calls).toHaveLength(2);
    p.calls[1]!.answer({ now: START + 5 });
    await settle();
    expect([p.calls.length, p.handled.length, p.maxInFlight()]).toEqual([3, 1, 1]);
    stop();
  });

  it('asks again 15 s after a reply whose handling never ends', async () => {
    const p = scriptedPoll();
    const stop = startDmPoll({ ...p.deps, handle: () => new Promise<void>(() => {}) });
    await settle();
    p.calls[0]!.answer({ now: START + 5 });
    await vi.advanceTimersByTimeAsync(14_999);
    expect(p.calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(p.calls.map((c) => c.since)).toEqual([START, START + 5]);
    stop();
  });

  it('stopping aborts the request in flight and sends nothing more', async () => {
    const p = scriptedPoll();
    const stop = startDmPoll(p.deps);
    await settle();
    stop();
    expect(p.calls[0]!.signal.aborted).toBe(true);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(p.calls).toHaveLength(1);
  });

  it('stopping while waiting out a delay ends the loop before its next request', async () => {
    const p = scriptedPoll();
    const stop = startDmPoll(p.deps);
    await settle();
    p.calls[0]!.fail();
    await vi.advanceTimersByTimeAsync(1_000);
    stop();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(p.calls).toHaveLength(1);
  });

  it('a reply answered after the stop is not taken in', async () => {
    const p = scriptedPoll();
    const stop = startDmPoll({ ...p.deps, poll: (since) => p.deps.poll(since, new AbortController().signal) });
    await settle();
    stop();
    p.calls[0]!.answer({});
    await vi.advanceTimersByTimeAsync(60_000);
    expect([p.calls.length, p.handled.length]).toEqual([1, 0]);
  });
});
