import { fromBase64, toBase64 } from './base64';
import type { Bytes } from './bytes';
import { randomBytes } from './random';

const IV_LENGTH = 12;
const encoder = new TextEncoder();
// fatal: bytes that are not UTF-8 are refused instead of turning into replacement characters.
const decoder = new TextDecoder('utf-8', { fatal: true });

/** A fresh 12-byte vector, then the AES-GCM ciphertext with its tag. */
export async function sealBytes(key: CryptoKey, plain: Bytes): Promise<Bytes> {
  const iv = randomBytes(IV_LENGTH);
  const cipher = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, plain));
  const sealed = new Uint8Array(IV_LENGTH + cipher.length);
  sealed.set(iv);
  sealed.set(cipher, IV_LENGTH);
  return sealed;
}

/** Rejects a short payload, a wrong key and any changed byte. */
export async function openBytes(key: CryptoKey, sealed: Bytes): Promise<Bytes> {
  if (sealed.length <= IV_LENGTH) throw new Error('payload too short');
  const plain = await crypto.subtle.decrypt(
    { name: 'AES-GCM', iv: sealed.subarray(0, IV_LENGTH) },
    key,
    sealed.subarray(IV_LENGTH),
  );
  return new Uint8Array(plain);
}

/** Sealed text with its vector and ciphertext kept apart, both base64, as the account and message formats hold them. */
export async function sealTextApart(key: CryptoKey, text: string): Promise<{ iv: string; ct: string }> {
  const sealed = await sealBytes(key, encoder.encode(text));
  return { iv: toBase64(sealed.subarray(0, IV_LENGTH)), ct: toBase64(sealed.subarray(IV_LENGTH)) };
}

/** Throws on base64 that is not standard, a vector that is not 12 bytes, a wrong key, any changed byte and bytes that are not UTF-8. */
export async function openTextApart(key: CryptoKey, iv: string, ct: string): Promise<string> {
  const vector = fromBase64(iv);
  if (vector.length !== IV_LENGTH) throw new Error('the vector is not 12 bytes');
  const cipher = fromBase64(ct);
  const joined = new Uint8Array(IV_LENGTH + cipher.length);
  joined.set(vector);
  joined.set(cipher, IV_LENGTH);
  return decodeText(await openBytes(key, joined));
}

export function encodeJson(value: unknown): Bytes {
  const text = JSON.stringify(value);
  if (text === undefined) throw new TypeError('value has no JSON form');
  return encoder.encode(text);
}

/** UTF-8 text; bytes that are not UTF-8 throw. */
export function decodeText(bytes: Uint8Array): string {
  return decoder.decode(bytes);
}

export function decodeJson(bytes: Uint8Array): unknown {
  return JSON.parse(decodeText(bytes));
}

export async function sealJson(key: CryptoKey, value: unknown): Promise<Bytes> {
  return sealBytes(key, encodeJson(value));
}

export async function openJson(key: CryptoKey, sealed: Bytes): Promise<unknown> {
  return decodeJson(await openBytes(key, sealed));
}
