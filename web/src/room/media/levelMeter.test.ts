import { describe, expect, it } from 'vitest';
import { LevelMeter, levelOf, levelStep } from './levelMeter';

describe('the local level', () => {
  it.each([
    ['silence', new Uint8Array(256).fill(128), 0],
    // 4 × RMS of ±(32/128): 1.
    ['a square wave at a quarter of full scale', Uint8Array.from({ length: 256 }, (_, i) => (i % 2 ? 160 : 96)), 1],
    ['a quiet constant offset', new Uint8Array(256).fill(131), (4 * 3) / 128],
    ['full scale, capped', new Uint8Array(256).fill(0), 1],
  ])('%s', (_name, bytes, level) => {
    expect(levelOf(bytes)).toBeCloseTo(level, 6);
  });

  it.each([
    [0, 0],
    [0.06, 0],
    [0.0625, 1],
    [0.5, 4],
    [1, 8],
  ])('level %s is step %s', (level, step) => {
    expect(levelStep(level)).toBe(step);
  });

  it('keeps one analyser per track, makes a new one for another track, and reads 0 without a live track', () => {
    const opened: string[] = [];
    const closed: string[] = [];
    const meter = new LevelMeter((track) => {
      opened.push(track.id);
      return { read: (into) => void into.fill(track.id === 'a' ? 160 : 128), close: () => void closed.push(track.id) };
    });
    const track = (id: string, readyState = 'live') => ({ id, readyState }) as MediaStreamTrack;
    expect(meter.read(track('a'))).toBe(1);
    expect(meter.read(track('a'))).toBe(1);
    expect(meter.read(track('b'))).toBe(0);
    expect(meter.read(track('c', 'ended'))).toBe(0);
    expect(meter.read(undefined)).toBe(0);
    expect([opened, closed]).toEqual([['a', 'b'], ['a']]);
    meter.close();
    expect(closed).toEqual(['a', 'b']);
  });
});
