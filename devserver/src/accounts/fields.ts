import { fail, text, type Reply } from '../http.ts';
import type { Account, CodeCheck } from './accountStore.ts';

const EMAIL = /^[^\s@]{1,64}@[^\s@]+\.[^\s@]{2,}$/;
const HANDLE = /^[a-z0-9_.]{3,20}$/;
// base64 vector "." base64 ciphertext: what the client seals, kept as it came.
const SEALED = /^[A-Za-z0-9+/]{16}\.[A-Za-z0-9+/]+={0,2}$/;

export const email = (value: unknown): string | null => {
  const e = typeof value === 'string' ? value.trim().toLowerCase() : '';
  return e.length <= 254 && EMAIL.test(e) ? e : null;
};

export const strongPassword = (value: unknown): value is string =>
  typeof value === 'string' && value.length >= 8 && value.length <= 256;

export const displayName = (value: unknown): string | null => text(value, 32);

/** A first or last name: any text of up to 40 characters, empty included. */
export const namePart = (value: unknown): string | null => (typeof value === 'string' && value.trim().length <= 40 ? value.trim() : null);

export const handle = (value: unknown): string | null => {
  const h = typeof value === 'string' ? value.trim().toLowerCase() : '';
  return HANDLE.test(h) ? h : null;
};

export const sealed = (value: unknown, maxChars: number): value is string =>
  typeof value === 'string' && value.length <= maxChars && SEALED.test(value);

export const lang = (value: unknown): string => (value === 'tr' ? 'tr' : 'en');

const CODE_FAILURES: Record<Exclude<CodeCheck, 'ok'>, Reply> = {
  bad_code: fail(400, 'bad_code'),
  expired: fail(400, 'expired'),
  rate_limited: fail(429, 'rate_limited'),
};

export const codeFailure = (check: CodeCheck): Reply | null => (check === 'ok' ? null : CODE_FAILURES[check]);

export const TOO_MANY_CODES = fail(429, 'too_many_codes');
export const BAD_LOGIN = fail(401, 'bad_login');

/** The account as its owner sees it. */
export function publicUser(account: Account, origin: string) {
  return {
    id: account.id,
    email: account.email,
    displayName: account.displayName,
    firstName: account.firstName,
    lastName: account.lastName,
    ...(account.handle ? { handle: account.handle } : {}),
    ...(account.avatar ? { avatarUrl: `${origin}/avatars/${account.avatar.name}` } : {}),
    syncSalt: account.syncSalt,
    syncVer: account.syncVer,
    ...(account.pubKey ? { pubKey: account.pubKey } : {}),
    ...(account.encPriv ? { encPriv: account.encPriv } : {}),
  };
}
