import { readItem, type KeyValueStore } from '../api/storage';
import { SESSION_KEY } from '../api/storageKeys';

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

const TEXT_FIELDS = ['displayName', 'firstName', 'lastName', 'handle', 'email', 'avatarUrl', 'syncSalt', 'pubKey', 'encPriv'] as const;

/**
 * A user record as the service or storage gives it, with every known field of the wrong type
 * left out (a number for a name reads as no name); null without a text id. Other fields stay.
 */
export function readUser(value: unknown): User | null {
  if (!isUser(value)) return null;
  const user: User = { ...value };
  for (const key of TEXT_FIELDS) if (key in user && typeof user[key] !== 'string') delete user[key];
  if ('syncVer' in user && !(typeof user.syncVer === 'number' && Number.isFinite(user.syncVer))) delete user.syncVer;
  return user;
}

/** A stored value is a session only when it parses with a text token and a user. */
export function parseSession(text: string | null): Session | null {
  if (text === null) return null;
  try {
    const value = JSON.parse(text) as Partial<Session> | null;
    const user = readUser(value?.user);
    if (typeof value?.token !== 'string' || !user) return null;
    return { token: value.token, user, syncVer: typeof value.syncVer === 'number' ? value.syncVer : 0 };
  } catch {
    return null;
  }
}

/** A remembered session (local storage) first, then this run's (session storage). */
export function readStoredSession(local: KeyValueStore, session: KeyValueStore): Session | null {
  return parseSession(readItem(local, SESSION_KEY)) ?? parseSession(readItem(session, SESSION_KEY));
}
