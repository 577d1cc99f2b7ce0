import { describe, expect, it } from 'vitest';
import * as storageKeys from './storageKeys';

const { KEY_PREFIX, ...keys } = storageKeys;

describe('the storage keys', () => {
  const all = Object.values(keys);

  it('all start with the prefix the desktop window copies to disk', () => {
    expect(KEY_PREFIX).toBe('tw.');
    expect(all.filter((key) => !key.startsWith(KEY_PREFIX))).toEqual([]);
  });

  it('never start one another, so that no key falls into a family of keys under a prefix', () => {
    expect(all.filter((key, i) => all.some((other, j) => i !== j && other.startsWith(key)))).toEqual([]);
  });
});
