import { fromBase64, toBase64 } from '../crypto/base64';
import { openTextApart, sealTextApart } from '../crypto/seal';
import { randomBytes, type RandomBytes } from '../crypto/random';
import { cleanRoomList, type SavedRoom } from './roomList';

const encoder = new TextEncoder();
const ITERATIONS = 210_000;
// Fixed forever: every stored list and private key is sealed under keys derived with it.
const SALT_PREFIX = 'qm-lode:';
const SALT_LENGTH = 22;

/** The account key: the same password and salt give the same key on every machine. */
export async function deriveSyncKey(password: string, syncSalt: string): Promise<CryptoKey> {
  const material = await crypto.subtle.importKey('raw', encoder.encode(password), 'PBKDF2', false, ['deriveKey']);
  return crypto.subtle.deriveKey(
    { name: 'PBKDF2', hash: 'SHA-256', salt: encoder.encode(SALT_PREFIX + syncSalt), iterations: ITERATIONS },
    material,
    { name: 'AES-GCM', length: 256 },
    true,
    ['encrypt', 'decrypt'],
  );
}

/** A fresh salt of letters and digits only, so that it survives any transport unescaped. */
export function newSyncSalt(random: RandomBytes = randomBytes): string {
  return toBase64(random(16)).replace(/[^A-Za-z0-9]/g, '').slice(0, SALT_LENGTH);
}

/** base64(vector) "." base64(ciphertext with tag). */
export async function sealText(key: CryptoKey, text: string): Promise<string> {
  const { iv, ct } = await sealTextApart(key, text);
  return `${iv}.${ct}`;
}

/** The text, or null for anything that does not open under this key. */
export async function openText(key: CryptoKey, sealed: string): Promise<string | null> {
  try {
    const parts = sealed.split('.');
    if (parts.length !== 2) return null;
    return await openTextApart(key, parts[0]!, parts[1]!);
  } catch {
    return null;
  }
}

export function sealRoomList(key: CryptoKey, rooms: readonly SavedRoom[]): Promise<string> {
  return sealText(key, JSON.stringify(rooms));
}

/** The list's usable entries; any other JSON value is an empty list; null when it does not open or parse. */
export async function openRoomList(key: CryptoKey, sealed: string): Promise<SavedRoom[] | null> {
  const text = await openText(key, sealed);
  if (text === null) return null;
  try {
    return cleanRoomList(JSON.parse(text));
  } catch {
    return null;
  }
}

export async function exportSyncKey(key: CryptoKey): Promise<string> {
  return toBase64(new Uint8Array(await crypto.subtle.exportKey('raw', key)));
}

/** null for anything but the base64 of 32 raw bytes. */
export async function importSyncKey(text: string): Promise<CryptoKey | null> {
  try {
    const raw = fromBase64(text);
    if (raw.length !== 32) return null;
    return await crypto.subtle.importKey('raw', raw, 'AES-GCM', true, ['encrypt', 'decrypt']);
  } catch {
    return null;
  }
}
