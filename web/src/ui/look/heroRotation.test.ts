import { describe, expect, it, vi } from 'vitest';
import { memoryStore, refusingStore } from '../../api/testing';
import type { KeyValueStore } from '../../api/storage';
import { HERO_PICTURES, heroIndexOf, startHeroRotation, type HeroEnv } from './heroRotation';

function env(store: KeyValueStore): HeroEnv & { preloads: string[] } {
  const preloads: string[] = [];
  return {
    store,
    root: document.createElement('html'),
    setInterval: (fn, ms) => setInterval(fn, ms),
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    preload: (p) => preloads.push(p),
    preloads,
  };
}
const shown = (root: HTMLElement) => root.style.getPropertyValue('--hero-url');

describe('the background pictures', () => {
  it.each([
    [null, 0, '1'],
    ['0', 0, '1'],
    ['1', 1, '2'],
    ['5', 2, '0'],
    ['abc', 0, '1'],
    ['-1', 0, '1'],
    ['1.5', 0, '1'],
    ['', 0, '1'],
  ])('stored index %j shows picture %i and stores %j', (stored, index, next) => {
    const store = memoryStore(stored === null ? {} : { 'tw.heroIndex': stored });
    const e = env(store);
    expect(heroIndexOf(stored)).toBe(index);
    expect(startHeroRotation(e)).toBe(HERO_PICTURES[index]);
    expect(shown(e.root)).toBe(`url("${HERO_PICTURES[index]}")`);
    expect(store.data.get('tw.heroIndex')).toBe(next);
    expect(e.preloads).toEqual([...HERO_PICTURES]);
  });

  it('starts at the first picture on storage it cannot use', () => {
    expect(startHeroRotation(env(refusingStore()))).toBe(HERO_PICTURES[0]);
  });

  it('fades out every minute and swaps the picture 700 ms later, once per page', () => {
    vi.useFakeTimers();
    try {
      const e = env(memoryStore({ 'tw.heroIndex': '2' }));
      startHeroRotation(e);
      expect(startHeroRotation(e)).toBe(HERO_PICTURES[2]);
      const step = (ms: number) => {
        vi.advanceTimersByTime(ms);
        return [shown(e.root), e.root.classList.contains('hero-fade')];
      };
      expect(step(59_999)).toEqual([`url("${HERO_PICTURES[2]}")`, false]);
      expect(step(1)).toEqual([`url("${HERO_PICTURES[2]}")`, true]);
      expect(step(699)).toEqual([`url("${HERO_PICTURES[2]}")`, true]);
      expect(step(1)).toEqual([`url("${HERO_PICTURES[0]}")`, false]);
      expect(step(59_299)).toEqual([`url("${HERO_PICTURES[0]}")`, false]);
      expect(step(1)).toEqual([`url("${HERO_PICTURES[0]}")`, true]);
      expect(step(700)).toEqual([`url("${HERO_PICTURES[1]}")`, false]);
      // The second call started no second timer: one swap per minute.
      expect(vi.getTimerCount()).toBe(1);
    } finally {
      vi.useRealTimers();
    }
  });
});
