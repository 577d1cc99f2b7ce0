import { describe, expect, it } from 'vitest';
import { clampVolume, storedVolume, storeVolume } from './peerVolumes';

describe('peer volumes in storage', () => {
  const store = (items: Record<string, string>) => ({
    getItem: (k: string) => items[k] ?? null,
    setItem: (k: string, v: string) => void (items[k] = v),
    removeItem: (k: string) => void delete items[k],
  });

  it.each([
    [undefined, 1],
    ['0.25', 0.25],
    ['0', 0],
    ['abc', 1],
    ['', 1],
    ['Infinity', 1],
    ['3', 1],
    ['-2', 0],
  ])('stored text %j reads as %s', (text, volume) => {
    expect(storedVolume(store(text === undefined ? {} : { 'tw.vol.c-bo': text }), 'c-bo')).toBe(volume);
  });

  it('a participant without client id has no stored volume, and broken storage reads as none', () => {
    expect(storedVolume(store({ 'tw.vol.null': '0' }), null)).toBe(1);
    const fail = () => {
      throw new Error('denied');
    };
    const broken = { getItem: fail, setItem: fail, removeItem: fail };
    expect(storedVolume(broken, 'c-bo')).toBe(1);
    expect(() => storeVolume(broken, 'c-bo', 0.5)).not.toThrow();
  });

  it('writes the decimal text under tw.vol.<cid>', () => {
    const items: Record<string, string> = {};
    storeVolume(store(items), 'c-bo', 0.4);
    expect(items).toEqual({ 'tw.vol.c-bo': '0.4' });
  });

  it.each([[-1, 0], [0.5, 0.5], [2, 1], [Number.NaN, 1]])('clamps %s to %s', (given, volume) => {
    expect(clampVolume(given)).toBe(volume);
  });
});
