import { browserStorage, readItem, writeItem, type KeyValueStore } from '../../api/storage';
import { HERO_PICTURES } from './pictures';
import { HERO_INDEX_KEY } from '../../api/storageKeys';

export { HERO_PICTURES };
export const HERO_INTERVAL_MS = 60_000;
/** How long the pictures take to fade out before the swap (the stylesheet's opacity transition). */
export const HERO_FADE_MS = 700;

export interface HeroEnv {
  store: KeyValueStore;
  root: HTMLElement;
  setInterval: (fn: () => void, ms: number) => unknown;
  setTimeout: (fn: () => void, ms: number) => unknown;
  /** Fetches a picture ahead so that a later swap shows it at once. */
  preload: (path: string) => void;
  /** The page's visibility, when it tells: hidden, the rotation stops and lets its pictures go. */
  visibility?: {
    hidden: () => boolean;
    onChange: (listener: () => void) => void;
    clearInterval: (id: unknown) => void;
    /** Lets go of the pictures fetched ahead; the next preload fetches them again. */
    release: () => void;
  };
}

// Held while the page is shown, so the webview keeps the decoded pictures.
const preloaded: HTMLImageElement[] = [];

export const pageHero = (): HeroEnv => ({
  store: browserStorage('localStorage'),
  root: document.documentElement,
  setInterval: (fn, ms) => globalThis.setInterval(fn, ms),
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  preload: (path) => {
    const img = new Image();
    img.src = path;
    preloaded.push(img);
  },
  visibility: {
    hidden: () => document.visibilityState === 'hidden',
    onChange: (listener) => document.addEventListener('visibilitychange', listener),
    clearInterval: (id) => globalThis.clearInterval(id as ReturnType<typeof setInterval>),
    release: () => {
      for (const img of preloaded.splice(0)) img.removeAttribute('src');
    },
  },
});

/** The stored index of this start: a non-negative integer modulo the pictures, anything else 0. */
export function heroIndexOf(stored: string | null): number {
  return stored !== null && /^\d+$/.test(stored) ? Number(BigInt(stored) % BigInt(HERO_PICTURES.length)) : 0;
}

const cssUrl = (path: string) => `url("${path}")`;

const started = new WeakMap<HTMLElement, () => string>();

/**
 * Shows this start's picture (the next one on the next start) and changes it every minute with a
 * fade; once per page: a second call returns the picture shown and starts nothing. While the page
 * is hidden (the window in the tray) nothing changes and the pictures fetched ahead are let go;
 * shown again, they are fetched again and the next change comes a minute later.
 */
export function startHeroRotation(env: HeroEnv = pageHero()): string {
  const current = started.get(env.root);
  if (current) return current();
  const count = HERO_PICTURES.length;
  let index = heroIndexOf(readItem(env.store, HERO_INDEX_KEY));
  writeItem(env.store, HERO_INDEX_KEY, String((index + 1) % count));
  const show = () => env.root.style.setProperty('--hero-url', cssUrl(HERO_PICTURES[index]!));
  show();
  let timer: unknown = null;
  const run = () => {
    for (const path of HERO_PICTURES) env.preload(path);
    timer = env.setInterval(() => {
      index = (index + 1) % count;
      env.root.classList.add('hero-fade');
      env.setTimeout(() => {
        show();
        env.root.classList.remove('hero-fade');
      }, HERO_FADE_MS);
    }, HERO_INTERVAL_MS);
  };
  const visibility = env.visibility;
  if (!visibility?.hidden()) run();
  visibility?.onChange(() => {
    if (visibility.hidden() && timer !== null) {
      visibility.clearInterval(timer);
      timer = null;
      visibility.release();
    } else if (!visibility.hidden() && timer === null) {
      run();
    }
  });
  started.set(env.root, () => HERO_PICTURES[index]!);
  return HERO_PICTURES[index]!;
}
