import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useMicLevelMeter, type MeterDeps } from './useMicLevelMeter';
import { useMicTest } from './useMicTest';

/** A microphone whose requests the test answers one by one, and an analyser that reads `samples`. */
function fakeMic() {
  const pending: Array<{ resolve: (s: MediaStream) => void; reject: (e: Error) => void }> = [];
  const streams: Array<{ stopped: boolean }> = [];
  const frames = new Map<number, () => void>();
  let next = 0;
  let value = 128;
  const contexts: Array<{ closed: boolean }> = [];
  const deps: MeterDeps = {
    getUserMedia: () => new Promise((resolve, reject) => pending.push({ resolve, reject })),
    createContext: () => {
      const state = { closed: false };
      contexts.push(state);
      return {
        createAnalyser: () => ({ fftSize: 0, frequencyBinCount: 256, getByteTimeDomainData: (a: Uint8Array) => a.fill(value) }),
        createMediaStreamSource: () => ({ connect: () => undefined }),
        close: async () => void (state.closed = true),
      } as unknown as AudioContext;
    },
    requestFrame: (cb) => (frames.set(++next, cb), next),
    cancelFrame: (h) => void frames.delete(h),
  };
  const answer = async (i: number) => {
    const state = { stopped: false };
    streams.push(state);
    await act(async () => pending[i]!.resolve({ getTracks: () => [{ stop: () => (state.stopped = true) }] } as unknown as MediaStream));
  };
  const tick = () =>
    act(() => {
      const due = [...frames.values()];
      frames.clear();
      for (const cb of due) cb();
    });
  return { deps, pending, streams, contexts, frames, answer, tick, setValue: (v: number) => (value = v) };
}

describe('the microphone level meter', () => {
  afterEach(cleanup);

  it('measures each frame while active and lets go of everything when stopped', async () => {
    const mic = fakeMic();
    const { result, rerender } = renderHook(({ on }) => useMicLevelMeter(on, mic.deps), { initialProps: { on: true } });
    await mic.answer(0);
    mic.setValue(160);
    mic.tick();
    expect(result.current).toEqual({ level: 1, denied: false });
    rerender({ on: false });
    expect(result.current.level).toBe(0);
    expect(mic.streams[0]!.stopped).toBe(true);
    expect(mic.contexts[0]!.closed).toBe(true);
    expect(mic.frames.size).toBe(0);
  });

  it('stops a stream that arrives after its start was stopped, and measures only the newer one', async () => {
    const mic = fakeMic();
    const { result, rerender } = renderHook(({ on }) => useMicLevelMeter(on, mic.deps), { initialProps: { on: true } });
    rerender({ on: false });
    rerender({ on: true });
    expect(mic.pending).toHaveLength(2);
    await mic.answer(0);
    expect(mic.streams[0]!.stopped).toBe(true);
    expect(mic.contexts).toHaveLength(0);
    await mic.answer(1);
    expect(mic.streams[1]!.stopped).toBe(false);
    expect(mic.contexts).toHaveLength(1);
    mic.setValue(144);
    mic.tick();
    expect(result.current.level).toBeCloseTo(0.5);
  });

  it('is denied after a refusal until a later start succeeds', async () => {
    const mic = fakeMic();
    const { result, rerender } = renderHook(({ on }) => useMicLevelMeter(on, mic.deps), { initialProps: { on: true } });
    await act(async () => mic.pending[0]!.reject(new Error('NotAllowedError')));
    expect(result.current.denied).toBe(true);
    rerender({ on: false });
    expect(result.current.denied).toBe(true);
    rerender({ on: true });
    await mic.answer(1);
    expect(result.current.denied).toBe(false);
  });
});

describe('the microphone test', () => {
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it.each([
    [6_999, 'sayThis'],
    [7_000, 'silent'],
  ])('after %i ms of a silent microphone says %s', async (ms, said) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const mic = fakeMic();
    const { result } = renderHook(() => useMicTest(mic.deps));
    act(() => result.current.start());
    await mic.answer(0);
    mic.tick();
    act(() => void vi.advanceTimersByTime(ms));
    expect(result.current.result).toBe(said);
  });
});
