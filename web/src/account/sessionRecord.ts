import { readItem, type KeyValueStore } from '../api/storage';

export const SESSION_KEY = 'tw.session';

/** The signed-in user as the service last returned it; the service may send more fields. */
export interface User {
  id: string;
  displayName?: string;
  firstName?: string;
  lastName?: string;
  handle?: string;
  email?: string;
  avatarUrl?: string;
  syncSalt?: string;
  syncVer?: number;
  pubKey?: string;
  encPriv?: string;
  [field: string]: unknown;
}

export interface Session {
  token: string;
  user: User;
  /** The version of the account's saved-room list last seen by this client. */
  syncVer: number;
}

export function isUser(value: unknown): value is User {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && typeof (value as User).id === 'string';
}

/** A stored value is a session only when it parses with a text token and a user. */
export function parseSession(text: string | null): Session | null {
  if (text === null) return null;
  try {
    const value = JSON.parse(text) as Partial<Session> | null;
    if (typeof value?.token !== 'string' || !isUser(value.user)) return null;
    return { token: value.token, user: value.user, syncVer: typeof value.syncVer === 'number' ? value.syncVer : 0 };
  } catch {
    return null;
  }
}

/** A remembered session (local storage) first, then this run's (session storage). */
export function readStoredSession(local: KeyValueStore, session: KeyValueStore): Session | null {
  return parseSession(readItem(local, SESSION_KEY)) ?? parseSession(readItem(session, SESSION_KEY));
}
