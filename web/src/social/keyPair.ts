import type { KeyHolder } from '../account/keyHolder';
import { readUser, type User } from '../account/sessionRecord';
import { openText, sealText } from '../account/syncCrypto';
import { BACKGROUND_DEADLINE_MS, type ApiClient } from '../api/apiClient';
import { openTextApart, sealTextApart } from '../crypto/seal';

const ECDH = { name: 'ECDH', namedCurve: 'P-256' } as const;

/** Stores the public key and the sealed private key on the account (the account service's `storeKeys`). */
export type StoreKeys = (pubKey: string, encPriv: string) => Promise<void>;

export interface KeyPairDeps {
  /** Reads the user record with the stored session's token. */
  client: ApiClient;
  loadSyncKey: () => Promise<CryptoKey | null>;
  keyHolder: KeyHolder;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

export function parseJwk(text: string): JsonWebKey | null {
  try {
    const value: unknown = JSON.parse(text);
    return isObject(value) ? (value as JsonWebKey) : null;
  } catch {
    return null;
  }
}

function importPair(own: JsonWebKey, other: JsonWebKey, usage: 'deriveKey' | 'deriveBits') {
  return Promise.all([
    crypto.subtle.importKey('jwk', own, ECDH, false, [usage]),
    crypto.subtle.importKey('jwk', other, ECDH, false, []),
  ]);
}

/** The AES-GCM key two users share: either side's private key with the other's public key gives it. */
export async function pairKey(own: JsonWebKey, other: JsonWebKey): Promise<CryptoKey> {
  const [privateKey, publicKey] = await importPair(own, other, 'deriveKey');
  return crypto.subtle.deriveKey({ name: 'ECDH', public: publicKey }, privateKey, { name: 'AES-GCM', length: 256 }, false, [
    'encrypt',
    'decrypt',
  ]);
}

/** The 256 shared bits as 64 lower-case hex characters. */
export async function pairSecret(own: JsonWebKey, other: JsonWebKey): Promise<string> {
  const [privateKey, publicKey] = await importPair(own, other, 'deriveBits');
  const bits = new Uint8Array(await crypto.subtle.deriveBits({ name: 'ECDH', public: publicKey }, privateKey, 256));
  return Array.from(bits, (b) => b.toString(16).padStart(2, '0')).join('');
}

function generatePair(): Promise<CryptoKeyPair> {
  return crypto.subtle.generateKey(ECDH, true, ['deriveKey', 'deriveBits']);
}

/**
 * An envelope only the holder of `pubKey`'s private key opens: a key pair made for it alone,
 * whose private half is dropped at once. Raises when `pubKey` is no usable public key.
 */
export async function sealForUser(pubKey: string, text: string): Promise<string> {
  const recipient = parseJwk(pubKey);
  if (!recipient) throw new SyntaxError('not a public key');
  const pair = await generatePair();
  const [epk, own] = await Promise.all([crypto.subtle.exportKey('jwk', pair.publicKey), crypto.subtle.exportKey('jwk', pair.privateKey)]);
  const { iv, ct } = await sealTextApart(await pairKey(own, recipient), text);
  return JSON.stringify({ epk, iv, ct });
}

/** The text of an envelope sealed for `own`'s public key; null for anything else. */
export async function openEnvelope(own: JsonWebKey, envelope: string): Promise<string | null> {
  try {
    const value: unknown = JSON.parse(envelope);
    if (!isObject(value) || !isObject(value.epk) || typeof value.iv !== 'string' || typeof value.ct !== 'string') return null;
    return await openTextApart(await pairKey(own, value.epk as JsonWebKey), value.iv, value.ct);
  } catch {
    return null;
  }
}

/** A text that holds a private JWK; anything else in `encPriv` is treated as no key pair. */
const isPrivateJwk = (text: string) => typeof parseJwk(text)?.d === 'string';

/**
 * The account's own key pair, its private half held in memory while signed in. A key found
 * or made for one session is held only while that session is still the stored one, so a
 * sign-out (or another sign-in) during the requests leaves nothing behind.
 */
export function createKeyPair({ client, loadSyncKey, keyHolder }: KeyPairDeps) {
  const holdFor = (token: string | null, text: string): boolean => {
    if (client.sessionToken() !== token) return false;
    keyHolder.set(text);
    return true;
  };
  const currentUser = async (): Promise<User | null> => {
    // Opening a polled message may wait on this: a request that never answers must not stop the poll.
    const reply = await client.request('/api/me', { session: true, deadlineMs: BACKGROUND_DEADLINE_MS });
    return readUser(reply.user);
  };

  /** true when a private key is held afterwards; false without an account key (nothing is made then). */
  async function ensureKeyPair(user: User, storeKeys: StoreKeys): Promise<boolean> {
    if (keyHolder.get()) return true;
    const token = client.sessionToken();
    const key = await loadSyncKey();
    if (!key) return false;
    const record = (await currentUser().catch(() => null)) ?? user;
    if (typeof record.pubKey === 'string' && typeof record.encPriv === 'string') {
      const opened = await openText(key, record.encPriv);
      if (opened !== null && isPrivateJwk(opened)) return holdFor(token, opened);
    }
    // No pair yet, or one this account key cannot open (a password reset): a new one replaces it.
    const pair = await generatePair();
    const [pub, priv] = await Promise.all([crypto.subtle.exportKey('jwk', pair.publicKey), crypto.subtle.exportKey('jwk', pair.privateKey)]);
    const privateText = JSON.stringify(priv);
    const sealed = await sealText(key, privateText);
    // Another sign-in meanwhile: the pair and the account key read here belong to no current account.
    if (client.sessionToken() !== token) return false;
    await storeKeys(JSON.stringify(pub), sealed);
    return holdFor(token, privateText);
  }

  /** The own private key's JWK text, fetched and opened once; null whenever it cannot be had. */
  async function ownPrivateKey(): Promise<string | null> {
    const held = keyHolder.get();
    if (held) return held;
    try {
      const token = client.sessionToken();
      const key = await loadSyncKey();
      if (!key) return null;
      const encPriv = (await currentUser())?.encPriv;
      if (typeof encPriv !== 'string') return null;
      const text = await openText(key, encPriv);
      return text !== null && isPrivateJwk(text) && holdFor(token, text) ? text : null;
    } catch {
      return null;
    }
  }

  /** The text sealed for this account's public key, or null. */
  async function openForUser(envelope: string): Promise<string | null> {
    const own = await ownPrivateKey();
    const jwk = own === null ? null : parseJwk(own);
    return jwk ? openEnvelope(jwk, envelope) : null;
  }

  return { ensureKeyPair, ownPrivateKey, openForUser };
}

export type KeyPair = ReturnType<typeof createKeyPair>;
