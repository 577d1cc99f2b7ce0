import { randomBytes, type RandomBytes } from '../crypto/random';
import { readItem, writeItem, type KeyValueStore } from './storage';
import { CLIENT_ID_KEY } from './storageKeys';

// Older installations wrote other forms; any id of this shape stays in use.
const ACCEPTED = /^[a-z0-9-]{8,40}$/;

/** The installation's client id, made and stored on first use; read from storage every time. */
export function loadClientId(store: KeyValueStore, random: RandomBytes = randomBytes): string {
  const stored = readItem(store, CLIENT_ID_KEY);
  if (stored !== null && ACCEPTED.test(stored)) return stored;
  const id = `c-${Array.from(random(12), (b) => (b % 36).toString(36)).join('')}`;
  writeItem(store, CLIENT_ID_KEY, id);
  return id;
}
