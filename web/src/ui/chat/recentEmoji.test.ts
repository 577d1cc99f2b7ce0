import { describe, expect, it } from 'vitest';
import type { KeyValueStore } from '../../api/storage';
import { RECENT_EMOJI_KEY } from '../../api/storageKeys';
import { readRecent, storeRecent, withPick } from './recentEmoji';

const storeWith = (value: string | null): KeyValueStore & { data: Map<string, string> } => {
  const data = new Map<string, string>(value === null ? [] : [[RECENT_EMOJI_KEY, value]]);
  return { data, getItem: (k) => data.get(k) ?? null, setItem: (k, v) => void data.set(k, v), removeItem: (k) => void data.delete(k) };
};
const sixteen = Array.from({ length: 16 }, (_, i) => String.fromCodePoint(0x1f600 + i));

describe('the recent emoji list', () => {
  it.each([
    [null, []],
    ['not json', []],
    ['{"a":1}', []],
    ['"😀"', []],
    ['[{"a":1}]', []],
    ['["😀", 3, null, "", {"b":2}, "👍"]', ['😀', '👍']],
    [JSON.stringify([...sixteen, '👍', '❤️']), sixteen],
  ])('stored %j reads as %j', (stored, recent) => {
    expect(readRecent(storeWith(stored))).toEqual(recent);
  });

  it('puts a pick first once and lets the 17th push out the oldest', () => {
    expect(withPick(['👍', '😀', '❤️'], '😀')).toEqual(['😀', '👍', '❤️']);
    const full = withPick(sixteen, '👍');
    expect([full.length, full[0], full.at(-1)]).toEqual([16, '👍', sixteen[14]]);
  });

  it('stores JSON text, and a storage that refuses leaves the list unsaved without a throw', () => {
    const store = storeWith(null);
    storeRecent(store, ['😀']);
    expect(store.data.get(RECENT_EMOJI_KEY)).toBe('["😀"]');
    const broken: KeyValueStore = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('full'); }, removeItem: () => {} };
    expect(() => storeRecent(broken, ['😀'])).not.toThrow();
    expect(readRecent(broken)).toEqual([]);
  });
});
