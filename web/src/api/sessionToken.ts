import { readItem, type KeyValueStore } from './storage';

const SESSION_KEY = 'tw.session';

function tokenIn(store: KeyValueStore): string | null {
  const text = readItem(store, SESSION_KEY);
  if (!text) return null;
  try {
    const session: unknown = JSON.parse(text);
    const token = (session as { token?: unknown } | null)?.token;
    return typeof token === 'string' && token ? token : null;
  } catch {
    return null;
  }
}

/** The stored session's token: a remembered session (local storage) first, then this tab's. */
export function storedSessionToken(local: KeyValueStore, session: KeyValueStore): string | null {
  return tokenIn(local) ?? tokenIn(session);
}
