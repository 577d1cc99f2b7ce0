import { browserStorage, readItem, type KeyValueStore } from '../../api/storage';
import { DEFAULT_ACCENT, DEFAULT_BACKGROUND, isAccentId, isBackgroundId } from './tints';
import { ACCENT_KEY, BACKGROUND_KEY, THEME_KEY } from '../../api/storageKeys';

export type Theme = 'light' | 'dark';

/** Where the choices live and what they change: the page's own by default, fakes in tests. */
export interface AppearanceEnv {
  store: KeyValueStore;
  root: HTMLElement;
}

let page: AppearanceEnv | undefined;
export const pageAppearance = (): AppearanceEnv =>
  (page ??= { store: browserStorage('localStorage'), root: document.documentElement });

// Only these three attributes change: every colour follows from them in the stylesheet.
const setAttr = (root: HTMLElement, name: string, value: string | null) => {
  if (value === null) root.removeAttribute(name);
  else root.setAttribute(name, value);
};

export const asTheme = (v: unknown): Theme => (v === 'light' ? 'light' : 'dark');
export const asAccent = (v: unknown): string => (isAccentId(v) ? v : DEFAULT_ACCENT);
export const asBackground = (v: unknown): string => (isBackgroundId(v) ? v : DEFAULT_BACKGROUND);

export function showTheme(theme: Theme, root: HTMLElement): void {
  setAttr(root, 'data-theme', theme === 'light' ? 'light' : null);
}

export function showBackground(id: string, root: HTMLElement): void {
  const bg = asBackground(id);
  setAttr(root, 'data-bg', bg === DEFAULT_BACKGROUND ? null : bg);
}

/** Lime is the stylesheet's own accent; an id from another version shows lime too. */
export function applyAccent(id: string, root: HTMLElement = document.documentElement): void {
  const accent = asAccent(id);
  setAttr(root, 'data-accent', accent === DEFAULT_ACCENT ? null : accent);
}

/** Shows the stored theme: exactly "light" is light, anything else (or unreadable storage) dark. */
export function applyTheme(env: AppearanceEnv = pageAppearance()): Theme {
  const theme = asTheme(readItem(env.store, THEME_KEY));
  showTheme(theme, env.root);
  return theme;
}

/** Shows the stored background tint; one that names no tint counts as navy. */
export function applyBackground(env: AppearanceEnv = pageAppearance()): string {
  const bg = asBackground(readItem(env.store, BACKGROUND_KEY));
  showBackground(bg, env.root);
  return bg;
}

export const storedAccent = (store: KeyValueStore): string => asAccent(readItem(store, ACCENT_KEY));
