import { describe, expect, it } from 'vitest';
import { COPIED_PREFIX } from '../desktop/storageCopy';
import * as keys from './storageKeys';

describe('the storage keys', () => {
  const all = Object.values(keys);

  it('are all copied to disk by the desktop window', () => {
    expect(COPIED_PREFIX).toBe('tw.');
    expect(all.filter((key) => !key.startsWith(COPIED_PREFIX))).toEqual([]);
  });

  it('never start one another, so that no key falls into a family of keys under a prefix', () => {
    expect(all.filter((key, i) => all.some((other, j) => i !== j && other.startsWith(key)))).toEqual([]);
  });
});
