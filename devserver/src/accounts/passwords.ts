import { randomBytes, scrypt, timingSafeEqual, type ScryptOptions } from 'node:crypto';

/** Only this ever reaches the account record: a salted scrypt hash, never the password. */
export interface PasswordHash {
  salt: Buffer;
  hash: Buffer;
}

const OPTIONS: ScryptOptions = { N: 16384, r: 8, p: 1 };
const LENGTH = 32;

function derive(password: string, salt: Buffer): Promise<Buffer> {
  return new Promise((ok, fail) => scrypt(password.normalize('NFC'), salt, LENGTH, OPTIONS, (e, key) => (e ? fail(e) : ok(key))));
}

export async function hashPassword(password: string): Promise<PasswordHash> {
  const salt = randomBytes(16);
  return { salt, hash: await derive(password, salt) };
}

export async function checkPassword(password: unknown, stored: PasswordHash): Promise<boolean> {
  if (typeof password !== 'string') return false;
  return timingSafeEqual(await derive(password, stored.salt), stored.hash);
}
