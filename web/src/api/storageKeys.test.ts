import { describe, expect, it } from 'vitest';
import * as storageKeys from './storageKeys';

const { KEY_PREFIX, ...keys } = storageKeys;

describe('the storage keys', () => {
  const all = Object.values(keys);

  it('all start with the prefix the desktop window copies to disk', () => {
    expect(KEY_PREFIX).toBe('tw.');
    expect(all.filter((key) => !key.startsWith(KEY_PREFIX))).toEqual([]);
  });

  // A family is the keys under a prefix ending in a dot, or under a key and a dot (tw.rooms.<user>);
  // tw.guest and tw.guestName are two keys, not a family.
  it('never fall into a family of keys under a prefix', () => {
    const family = (key: string) => (key.endsWith('.') ? key : `${key}.`);
    expect(all.filter((key, i) => all.some((other, j) => i !== j && key.startsWith(family(other))))).toEqual([]);
  });
});
