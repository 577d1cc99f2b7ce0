import { describe, expect, it } from 'vitest';
import { memoryStore } from '../api/testStores';
import type { KeyValueStore } from '../api/storage';
import { firstStartLang, readLang, writeLang } from './language';

const broken: KeyValueStore = {
  getItem: () => {
    throw new Error('storage disabled');
  },
  setItem: () => {
    throw new Error('quota exceeded');
  },
  removeItem: () => {
    throw new Error('storage disabled');
  },
};

describe('firstStartLang', () => {
  it.each([
    ['tr', 'tr'],
    ['tr-TR', 'tr'],
    ['TR-tr', 'tr'],
    ['en-US', 'en'],
    ['de-DE', 'en'],
    ['', 'en'],
    [undefined, 'en'],
    [null, 'en'],
  ])('system language %j gives %j', (system, lang) => {
    expect(firstStartLang(system)).toBe(lang);
  });
});

describe('readLang', () => {
  it('reads the stored JSON choice over the system language', () => {
    expect(readLang(memoryStore({ 'tw.lang': '"en"' }), 'tr-TR')).toBe('en');
    expect(readLang(memoryStore({ 'tw.lang': '"tr"' }), 'en-US')).toBe('tr');
  });

  it.each([
    ['missing', undefined],
    ['not JSON', 'tr'],
    ['another language', '"de"'],
    ['not a text', '1'],
    ['JSON null', 'null'],
  ])('falls back to the first-start choice when the stored value is %s', (_, stored) => {
    const store = memoryStore(stored === undefined ? {} : { 'tw.lang': stored });
    expect(readLang(store, 'tr-TR')).toBe('tr');
    expect(readLang(store, 'en-GB')).toBe('en');
  });

  it('falls back when the storage throws', () => {
    expect(readLang(broken, 'tr')).toBe('tr');
    expect(readLang(broken, 'en-US')).toBe('en');
  });
});

describe('writeLang', () => {
  it('stores the language as JSON, which reads back', () => {
    const store = memoryStore();
    writeLang(store, 'tr');
    expect(store.data.get('tw.lang')).toBe('"tr"');
    expect(readLang(store, 'en-US')).toBe('tr');
  });

  it('ignores a storage that refuses the write', () => {
    expect(() => writeLang(broken, 'en')).not.toThrow();
  });
});
