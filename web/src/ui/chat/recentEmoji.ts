import { readItem, writeItem, type KeyValueStore } from '../../api/storage';
import { RECENT_EMOJI_KEY } from '../../api/storageKeys';

export const RECENT_EMOJI_MAX = 16;

/** The stored recent list; anything but an array keeps none, and only its non-empty texts count. */
export function readRecent(store: KeyValueStore): string[] {
  const text = readItem(store, RECENT_EMOJI_KEY);
  if (text === null) return [];
  try {
    const value: unknown = JSON.parse(text);
    if (!Array.isArray(value)) return [];
    return value.filter((e): e is string => typeof e === 'string' && e !== '').slice(0, RECENT_EMOJI_MAX);
  } catch {
    return [];
  }
}

/** The list after a pick: the emoji first, once, the oldest beyond the limit gone. */
export const withPick = (recent: readonly string[], emoji: string): string[] =>
  [emoji, ...recent.filter((e) => e !== emoji)].slice(0, RECENT_EMOJI_MAX);

export function storeRecent(store: KeyValueStore, recent: readonly string[]): void {
  writeItem(store, RECENT_EMOJI_KEY, JSON.stringify(recent));
}
