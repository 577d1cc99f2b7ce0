import { describe, expect, it } from 'vitest';
import { loadClientId } from './clientId';
import { memoryStore, refusingStore } from './testStores';

describe('loadClientId', () => {
  it('makes "c-" and 12 base-36 digits (b mod 36), stores and keeps it', () => {
    const store = memoryStore();
    const bytes = [0, 9, 10, 35, 36, 71, 255, 200, 1, 2, 3, 4];
    const id = loadClientId(store, () => new Uint8Array(bytes));
    expect(id).toBe('c-09az0z3k1234');
    expect(store.data.get('tw.cid')).toBe(id);
    expect(loadClientId(store)).toBe(id);
  });

  it('draws a fresh random id', () => {
    const ids = new Set(Array.from({ length: 50 }, () => loadClientId(memoryStore())));
    expect(ids.size).toBe(50);
    for (const id of ids) expect(id).toMatch(/^c-[0-9a-z]{12}$/);
  });

  it.each([
    ['c-abcdefghijkl', true],
    ['abcdefgh', true],
    ['a'.repeat(40), true],
    ['legacy-id-0042', true],
    ['c-Abcdefghijkl', false],
    ['abcdefg', false],
    ['a'.repeat(41), false],
    ['c_abcdefghijkl', false],
    ['c-abcdefghijk\n', false],
    ['', false],
  ])('a stored %j is kept: %s', (stored, kept) => {
    const store = memoryStore({ 'tw.cid': stored });
    const id = loadClientId(store);
    expect(id === stored).toBe(kept);
    if (!kept) expect(store.data.get('tw.cid')).toBe(id);
  });

  it('works with storage that refuses every access, without keeping anything', () => {
    expect(loadClientId(refusingStore())).toMatch(/^c-[0-9a-z]{12}$/);
  });
});
