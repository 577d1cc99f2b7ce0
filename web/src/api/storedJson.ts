import { browserStorage, readItem, writeItem, type KeyValueStore } from './storage';

const local = browserStorage('localStorage');

const kindOf = (value: unknown): string => (value === null ? 'null' : Array.isArray(value) ? 'array' : typeof value);

/**
 * The JSON value stored under `key`. Missing, unreadable, not JSON, or of another type than
 * `fallback` (a number where a text belongs) gives `fallback`.
 */
export function readStoredJson<T>(key: string, fallback: T, store: KeyValueStore = local): T {
  const text = readItem(store, key);
  if (text === null) return fallback;
  try {
    const value: unknown = JSON.parse(text);
    return kindOf(value) === kindOf(fallback) ? (value as T) : fallback;
  } catch {
    return fallback;
  }
}

/** Stores the JSON text of `value`; a full or disabled storage keeps nothing. */
export function writeStoredJson(key: string, value: unknown, store: KeyValueStore = local): void {
  let text: string | undefined;
  try {
    text = JSON.stringify(value);
  } catch {
    return;
  }
  if (text !== undefined) writeItem(store, key, text);
}
