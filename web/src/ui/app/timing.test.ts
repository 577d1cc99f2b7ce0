import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useConnectingOverlay } from './useConnectingOverlay';
import { useToast } from './useToast';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const advance = (ms: number) => act(() => void vi.advanceTimersByTime(ms));

describe('the toast', () => {
  it('clears 1,800 ms after its last change; the same text again does not restart it', () => {
    const { result } = renderHook(() => useToast());
    act(() => result.current[1]('Saved'));
    expect(result.current[0]).toBe('Saved');
    advance(1000);
    act(() => result.current[1]('Saved'));
    advance(799);
    expect(result.current[0]).toBe('Saved');
    advance(1);
    expect(result.current[0]).toBeNull();
  });

  it('restarts for a different text, and shows a text again after it cleared', () => {
    const { result } = renderHook(() => useToast());
    act(() => result.current[1]('one'));
    advance(1000);
    act(() => result.current[1]('two'));
    advance(1799);
    expect(result.current[0]).toBe('two');
    advance(1);
    expect(result.current[0]).toBeNull();
    act(() => result.current[1]('two'));
    expect(result.current[0]).toBe('two');
  });
});

describe('the connecting overlay', () => {
  it('shows at once and stays 900 ms after connecting ends', () => {
    const { result, rerender } = renderHook(({ on }) => useConnectingOverlay(on), { initialProps: { on: false } });
    expect(result.current).toBe(false);
    rerender({ on: true });
    expect(result.current).toBe(true);
    rerender({ on: false });
    advance(899);
    expect(result.current).toBe(true);
    advance(1);
    expect(result.current).toBe(false);
  });

  it('keeps showing when connecting starts again within the 900 ms', () => {
    const { result, rerender } = renderHook(({ on }) => useConnectingOverlay(on), { initialProps: { on: true } });
    rerender({ on: false });
    advance(500);
    rerender({ on: true });
    advance(2000);
    expect(result.current).toBe(true);
    rerender({ on: false });
    advance(900);
    expect(result.current).toBe(false);
  });
});
