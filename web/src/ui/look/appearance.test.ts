import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { memoryStore } from '../../api/testStores';
import type { KeyValueStore } from '../../api/storage';
import { applyAccent, applyBackground, applyTheme, type AppearanceEnv } from './appearance';
import { useAccent, useBackground, useTheme } from './useAppearance';

/** A store over `entries` whose reads, writes or both throw, as disabled or full storage does. */
function store(entries: Record<string, string>, fails: { read?: boolean; write?: boolean } = {}) {
  const inner = memoryStore(entries);
  const refuse = () => {
    throw new Error('SecurityError');
  };
  const s: KeyValueStore = {
    getItem: fails.read ? refuse : inner.getItem,
    setItem: fails.write ? refuse : inner.setItem,
    removeItem: inner.removeItem,
  };
  return { s, data: inner.data };
}

const envOf = (s: KeyValueStore): AppearanceEnv => ({ store: s, root: document.createElement('html') });
const attrs = (root: HTMLElement) => ({
  theme: root.getAttribute('data-theme'),
  accent: root.getAttribute('data-accent'),
  bg: root.getAttribute('data-bg'),
});

describe('applying the stored appearance', () => {
  it.each([
    ['nothing stored', {}, {}, 'dark', 'navy', { theme: null, accent: null, bg: null }],
    ['light and gray', { 'tw.theme': 'light', 'tw.bg': 'gray' }, {}, 'light', 'gray', { theme: 'light', accent: null, bg: 'gray' }],
    ['"Light" and an unknown tint', { 'tw.theme': 'Light', 'tw.bg': 'plaid' }, {}, 'dark', 'navy', { theme: null, accent: null, bg: null }],
    ['"dark" and navy', { 'tw.theme': 'dark', 'tw.bg': 'navy' }, {}, 'dark', 'navy', { theme: null, accent: null, bg: null }],
    ['unreadable storage', { 'tw.theme': 'light', 'tw.bg': 'gray' }, { read: true }, 'dark', 'navy', { theme: null, accent: null, bg: null }],
    ['unwritable storage', { 'tw.theme': 'light', 'tw.bg': 'teal' }, { write: true }, 'light', 'teal', { theme: 'light', accent: null, bg: 'teal' }],
  ])('%s', (_, entries, fails, theme, bg, shown) => {
    const env = envOf(store(entries, fails).s);
    // A stale attribute from an earlier choice goes too.
    env.root.setAttribute('data-bg', 'red');
    expect(applyTheme(env)).toBe(theme);
    expect(applyBackground(env)).toBe(bg);
    expect(attrs(env.root)).toEqual(shown);
  });

  it.each([
    ['lime', null],
    ['violet', 'violet'],
    ['chartreuse', null],
  ])('accent %s sets data-accent %s', (id, attr) => {
    const root = document.createElement('html');
    root.setAttribute('data-accent', 'red');
    applyAccent(id, root);
    expect(root.getAttribute('data-accent')).toBe(attr);
  });
});

describe('the appearance hooks', () => {
  it.each<[string, { read?: boolean; write?: boolean }]>([
    ['working storage', {}],
    ['storage that throws on read', { read: true }],
    ['storage that throws on write', { write: true }],
    ['storage that throws on both', { read: true, write: true }],
  ])('show each new choice with %s, and store it when they can', (_, fails) => {
    const { s, data } = store({ 'tw.theme': 'light', 'tw.bg': 'gray', 'tw.accent': 'violet' }, fails);
    const env = envOf(s);
    const { result } = renderHook(() => ({ ...useTheme(env), ...useBackground(env), ...useAccent(env) }));
    const readable = !fails.read;
    expect([result.current.theme, result.current.bg, result.current.accent]).toEqual(
      readable ? ['light', 'gray', 'violet'] : ['dark', 'navy', 'lime'],
    );
    expect(attrs(env.root)).toEqual(readable ? { theme: 'light', accent: 'violet', bg: 'gray' } : { theme: null, accent: null, bg: null });

    act(() => {
      result.current.setTheme(readable ? 'dark' : 'light');
      result.current.setBg('emerald');
      result.current.setAccent('orange');
    });
    const theme = readable ? 'dark' : 'light';
    expect([result.current.theme, result.current.bg, result.current.accent]).toEqual([theme, 'emerald', 'orange']);
    expect(attrs(env.root)).toEqual({ theme: theme === 'light' ? 'light' : null, accent: 'orange', bg: 'emerald' });
    const stored = fails.write ? ['light', 'gray', 'violet'] : [theme, 'emerald', 'orange'];
    expect([data.get('tw.theme'), data.get('tw.bg'), data.get('tw.accent')]).toEqual(stored);

    act(() => {
      result.current.setBg('navy');
      result.current.setAccent('lime');
    });
    expect(attrs(env.root)).toMatchObject({ accent: null, bg: null });
  });

  it('treats choices from another version as the defaults', () => {
    const { s } = store({ 'tw.accent': 'chartreuse', 'tw.bg': 'plaid' });
    const env = envOf(s);
    const { result } = renderHook(() => ({ ...useBackground(env), ...useAccent(env) }));
    expect([result.current.bg, result.current.accent]).toEqual(['navy', 'lime']);
    act(() => result.current.setBg('plaid'));
    expect(result.current.bg).toBe('navy');
  });
});
