import { readStoredSession } from './sessionRecord';
import type { KeyValueStore } from '../api/storage';

/** The stored session's token: a remembered session (local storage) first, then this tab's. */
export function storedSessionToken(local: KeyValueStore, session: KeyValueStore): string | null {
  return readStoredSession(local, session)?.token || null;
}
