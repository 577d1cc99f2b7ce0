import { describe, expect, it } from 'vitest';
import { initials } from './initials';
import { levelOf, meterBars } from './micLevel';
import { cleanHandle, profileChanged } from './ProfileCard';
import { fitZoom } from './useFitToParent';

describe('the home screen pieces', () => {
  it.each([
    ['  ada lovelace ', 'AD'],
    ['', '?'],
    ['   ', '?'],
    ['😀x', '😀X'],
    ['👍', '👍'],
    ['ış', 'IŞ'],
  ])('takes the initials of %j as %j', (name, expected) => {
    expect(initials(name)).toBe(expected);
  });

  it('measures 4 × RMS, at most 1, and lights round(level × 16) bars of 6, 10, 14, 18 px', () => {
    expect(levelOf(new Uint8Array(256).fill(128))).toBe(0);
    expect(levelOf(Uint8Array.from({ length: 256 }, (_, i) => (i % 2 ? 144 : 112)))).toBeCloseTo(0.5);
    expect(levelOf(Uint8Array.from({ length: 256 }, (_, i) => (i % 2 ? 255 : 0)))).toBe(1);
    const bars = meterBars(0.3);
    expect(bars.map((b) => (b.on ? b.height : 0))).toEqual([6, 10, 14, 18, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]);
    expect(bars.every((b) => b.on || b.height === 6)).toBe(true);
    expect(meterBars(1).filter((b) => b.on)).toHaveLength(16);
  });

  it.each([
    [900, 900, null],
    [900, 901, null],
    [900, 1000, '0.900'],
    [300, 1000, '0.600'],
  ])('fits content of height %d into room %d with zoom %s', (room, height, zoom) => {
    expect(fitZoom(room, height)).toBe(zoom);
  });

  it('cleans a typed handle and tells a changed card from an unchanged one', () => {
    expect(cleanHandle('Ada_Lö 9!')).toBe('ada_l9');
    const user = { displayName: 'Ada', handle: 'ada' };
    expect(profileChanged(user, ' Ada ', 'ada')).toBe(false);
    expect(profileChanged(user, 'Ada', '')).toBe(false);
    expect(profileChanged(user, 'Ada', 'ada2')).toBe(true);
    expect(profileChanged(user, 'Bo', 'ada')).toBe(true);
    expect(profileChanged({ displayName: 'Ada' }, 'Ada', '')).toBe(false);
    expect(profileChanged({ displayName: 'Ada' }, 'Ada', 'x')).toBe(true);
  });
});
