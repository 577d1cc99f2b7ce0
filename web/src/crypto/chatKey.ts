const encoder = new TextEncoder();

const SALT = 'ferngold-mist-lore-q7';
const ITERATIONS = 120_000;

/** The room chat key: every holder of the secret derives the same one; it never leaves memory. */
export async function deriveChatKey(secret: string): Promise<CryptoKey> {
  const material = await crypto.subtle.importKey('raw', encoder.encode(secret), 'PBKDF2', false, ['deriveKey']);
  return crypto.subtle.deriveKey(
    { name: 'PBKDF2', hash: 'SHA-256', salt: encoder.encode(SALT), iterations: ITERATIONS },
    material,
    { name: 'AES-GCM', length: 256 },
    false,
    ['encrypt', 'decrypt'],
  );
}
