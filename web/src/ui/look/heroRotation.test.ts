import { describe, expect, it, vi } from 'vitest';
import { memoryStore, refusingStore } from '../../api/testStores';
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

  it('stands still while the page is hidden, lets its pictures go, and starts again when shown', () => {
    vi.useFakeTimers();
    try {
      let hidden = true;
      let changed = () => {};
      let released = 0;
      const e = env(memoryStore({ 'tw.heroIndex': '0' }));
      e.visibility = {
        hidden: () => hidden,
        onChange: (l) => (changed = l),
        clearInterval: (id) => clearInterval(id as ReturnType<typeof setInterval>),
        release: () => released++,
      };
      // Started hidden (with --minimized): the picture is set, nothing fetched ahead, no change.
      expect(startHeroRotation(e)).toBe(HERO_PICTURES[0]);
      expect(e.preloads).toEqual([]);
      vi.advanceTimersByTime(5 * 60_000);
      expect(shown(e.root)).toBe(`url("${HERO_PICTURES[0]}")`);
      expect(vi.getTimerCount()).toBe(0);

      hidden = false;
      changed();
      expect(e.preloads).toEqual([...HERO_PICTURES]);
      vi.advanceTimersByTime(60_000 + 700);
      expect(shown(e.root)).toBe(`url("${HERO_PICTURES[1]}")`);

      // Into the tray: no change for minutes, the pictures let go; back: the next change a minute later.
      hidden = true;
      changed();
      expect(released).toBe(1);
      vi.advanceTimersByTime(10 * 60_000);
      expect(shown(e.root)).toBe(`url("${HERO_PICTURES[1]}")`);
      expect(vi.getTimerCount()).toBe(0);
      hidden = false;
      changed();
      changed();
      expect(e.preloads).toHaveLength(2 * HERO_PICTURES.length);
      vi.advanceTimersByTime(59_999);
      expect(shown(e.root)).toBe(`url("${HERO_PICTURES[1]}")`);
      vi.advanceTimersByTime(1 + 700);
      expect(shown(e.root)).toBe(`url("${HERO_PICTURES[2]}")`);
      expect(vi.getTimerCount()).toBe(1);
    } finally {
      vi.useRealTimers();
    }
  });
});
