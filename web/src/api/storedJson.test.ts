import { describe, expect, it } from 'vitest';
import { memoryStore, refusingStore } from './testStores';
import { readStoredJson, writeStoredJson } from './storedJson';

describe('stored JSON values', () => {
  it.each([
    ['a stored text', '"tr"', 'en', 'tr'],
    ['a stored false', 'false', true, false],
    ['a stored list', '["a","b"]', [], ['a', 'b']],
    ['nothing stored', null, 'F8', 'F8'],
    ['text that is not JSON', 'tr', 'en', 'en'],
    ['a number where a text belongs', '42', '', ''],
    ['a text where a flag belongs', '"true"', false, false],
    ['an object where a list belongs', '{"0":"a"}', [], []],
    ['null where a text belongs', 'null', 'F8', 'F8'],
    ['a list where a text belongs', '["tr"]', 'en', 'en'],
  ])('%s', (_, stored, fallback, expected) => {
    const store = memoryStore(stored === null ? {} : { k: stored });
    expect(readStoredJson('k', fallback, store)).toEqual(expected);
  });

  it('reads the default and ignores writes when storage refuses', () => {
    expect(readStoredJson('k', 'F8', refusingStore())).toBe('F8');
    expect(() => writeStoredJson('k', 'x', refusingStore())).not.toThrow();
  });

  it('writes JSON text, so a language keeps its quotes', () => {
    const store = memoryStore();
    writeStoredJson('tw.lang', 'tr', store);
    writeStoredJson('tw.guest', false, store);
    writeStoredJson('tw.dmTabs.u1', ['f1'], store);
    expect(Object.fromEntries(store.data)).toEqual({ 'tw.lang': '"tr"', 'tw.guest': 'false', 'tw.dmTabs.u1': '["f1"]' });
  });
});
