import { ApiError } from '../../api/apiError';
import type { TextKey } from '../../i18n';
import type { AccountMode } from './AccountDialog';

const ERROR_KEYS: Record<string, TextKey> = {
  handle_taken: 'errHandleTaken',
  bad_handle: 'errBadHandle',
  bad_email: 'errEmail',
  weak_password: 'errPassword',
  bad_name: 'errName',
  email_taken: 'errEmailTaken',
  bad_login: 'errBadLogin',
  unverified: 'errUnverified',
  bad_code: 'errBadCode',
  expired: 'errCodeExpired',
  too_many_codes: 'errTooMany',
  rate_limited: 'errTooMany',
  mail_failed: 'errMailFailed',
  network: 'errNetwork',
  not_found: 'errBadLogin',
};

/** The modes a signed-in person works in: a refused password there is the current one, not a sign-in. */
const SIGNED_IN_MODES: ReadonlySet<AccountMode> = new Set(['password', 'passwordCode', 'email', 'emailCode', 'delete']);

const SIGNED_IN_KEYS: Partial<Record<string, TextKey>> = {
  bad_login: 'errBadPassword',
  email_taken: 'errEmailInUse',
};

/** The text key of a failed account operation in a mode; anything unknown reads as a network failure. */
export function accountErrorKey(error: unknown, mode: AccountMode = 'login'): TextKey {
  if (!(error instanceof ApiError)) return 'errNetwork';
  const signedIn = SIGNED_IN_MODES.has(mode) && Object.hasOwn(SIGNED_IN_KEYS, error.code) ? SIGNED_IN_KEYS[error.code] : undefined;
  return signedIn ?? ((Object.hasOwn(ERROR_KEYS, error.code) && ERROR_KEYS[error.code]) || 'errNetwork');
}

export const HEADINGS: Record<AccountMode, TextKey> = {
  login: 'signIn',
  register: 'createAccount',
  verify: 'verifyTitle',
  forgot: 'forgotPassword',
  reset: 'resetTitle',
  password: 'changePassword',
  passwordCode: 'changePassword',
  email: 'changeEmail',
  emailCode: 'changeEmail',
  delete: 'deleteAccount',
  profile: 'editProfile',
};

export const SUBMIT_LABELS: Record<AccountMode, TextKey> = {
  login: 'signIn',
  register: 'createAccount',
  verify: 'verifyAndSignIn',
  forgot: 'sendCode',
  reset: 'resetTitle',
  password: 'sendCode',
  passwordCode: 'changePassword',
  email: 'sendCode',
  emailCode: 'changeEmail',
  delete: 'deleteAccount',
  profile: 'saveProfile',
};

/** The modes whose lead says where the code went, so the info line is not shown again under it. */
export const CODE_MODES: ReadonlySet<AccountMode> = new Set(['verify', 'reset', 'passwordCode', 'emailCode']);

/** E-mail addresses are sent trimmed and in lower case. */
export const normalEmail = (text: string): string => text.trim().toLowerCase();

/** What a handle input keeps of a change: lower case, only a–z, 0–9 and "_". */
export const handleInput = (text: string): string => text.toLowerCase().replace(/[^a-z0-9_]/g, '');

/** What the code input keeps of a change: at most six digits. */
export const codeInput = (text: string): string => text.replace(/\D/g, '').slice(0, 6);

/** Avatar text of the profile: the first two characters of the trimmed name, or "?". */
export function profileInitials(name: string): string {
  const chars = [...name.trim()];
  return chars.length ? chars.slice(0, 2).join('').toUpperCase() : '?';
}
