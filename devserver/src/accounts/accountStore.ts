import { randomBytes, randomInt } from 'node:crypto';
import type { PasswordHash } from './passwords.ts';

export interface Account {
  id: string;
  email: string;
  verified: boolean;
  password: PasswordHash;
  displayName: string;
  firstName: string;
  lastName: string;
  handle?: string;
  avatar?: { name: string; data: Buffer };
  syncSalt: string;
  syncVer: number;
  /** The saved-room list as the client sealed it; never opened here. */
  syncBlob: string | null;
  pubKey?: string;
  encPriv?: string | null;
  /** Times of recent failed sign-ins, for the lockout. */
  failedLogins: number[];
}

export type CodePurpose = 'verify' | 'reset' | 'password' | 'email';

interface PendingCode {
  code: string;
  expires: number;
  wrong: number;
  /** For an e-mail change: the address the code went to. */
  target: string;
}

/** A mail the service would have sent; tests read them from /__mail. */
export interface SentMail {
  to: string;
  purpose: CodePurpose;
  code: string;
  lang: string;
  at: number;
}

export type CodeCheck = 'ok' | 'bad_code' | 'expired' | 'rate_limited';

const CODE_TTL_MS = 10 * 60_000;
const CODES_PER_HOUR = 5;
const WRONG_CODES_ALLOWED = 5;
const LOGIN_FAILURES_ALLOWED = 5;
const LOCKOUT_MS = 15 * 60_000;
const MAILS_KEPT = 1000;
const HOUR_MS = 3_600_000;

/** Accounts, sessions and e-mailed codes, in memory. */
export class AccountStore {
  private readonly accounts = new Map<string, Account>();
  private readonly sessions = new Map<string, string>();
  private readonly codes = new Map<string, PendingCode>();
  private readonly sends = new Map<string, number[]>();
  readonly mail: SentMail[] = [];
  private avatarCount = 0;

  constructor(readonly now: () => number = Date.now) {}

  newSyncSalt(): string {
    return randomBytes(16).toString('base64').replace(/[^A-Za-z0-9]/g, '').slice(0, 22);
  }

  add(fields: Omit<Account, 'id' | 'syncSalt' | 'syncVer' | 'syncBlob' | 'failedLogins' | 'verified'>): Account {
    const account: Account = {
      ...fields,
      id: `u-${randomBytes(9).toString('hex')}`,
      verified: false,
      syncSalt: this.newSyncSalt(),
      syncVer: 0,
      syncBlob: null,
      failedLogins: [],
    };
    this.accounts.set(account.id, account);
    return account;
  }

  remove(account: Account): void {
    this.accounts.delete(account.id);
    for (const [token, id] of this.sessions) if (id === account.id) this.sessions.delete(token);
    for (const key of this.codes.keys()) if (key.endsWith(`:${account.id}`)) this.codes.delete(key);
  }

  byId(id: string): Account | undefined {
    return this.accounts.get(id);
  }

  byHandle(handle: string): Account | undefined {
    return [...this.accounts.values()].find((a) => a.handle === handle);
  }

  /** Whether any session of the account is still open. */
  signedIn(id: string): boolean {
    return [...this.sessions.values()].includes(id);
  }

  byEmail(email: string): Account | undefined {
    return [...this.accounts.values()].find((a) => a.email === email);
  }

  handleTaken(handle: string, except?: Account): boolean {
    return [...this.accounts.values()].some((a) => a !== except && a.handle === handle);
  }

  openSession(account: Account): string {
    const token = randomBytes(24).toString('base64url');
    this.sessions.set(token, account.id);
    return token;
  }

  /** Every other session of the account ends, as after a new password. */
  endOtherSessions(account: Account, keep: string): void {
    for (const [token, id] of this.sessions) if (id === account.id && token !== keep) this.sessions.delete(token);
  }

  endSession(token: string): void {
    this.sessions.delete(token);
  }

  bySession(token: string | undefined): Account | undefined {
    const id = token === undefined ? undefined : this.sessions.get(token);
    return id === undefined ? undefined : this.accounts.get(id);
  }

  /** false when this address already had its codes for the hour. */
  sendCode(account: Account, purpose: CodePurpose, to: string, lang: string): boolean {
    const sendKey = `${purpose}:${to}`;
    const recent = (this.sends.get(sendKey) ?? []).filter((t) => t > this.now() - HOUR_MS);
    if (recent.length >= CODES_PER_HOUR) return false;
    this.sends.set(sendKey, [...recent, this.now()]);
    const code = String(randomInt(1_000_000)).padStart(6, '0');
    this.codes.set(`${purpose}:${account.id}`, { code, expires: this.now() + CODE_TTL_MS, wrong: 0, target: to });
    this.mail.push({ to, purpose, code, lang, at: this.now() });
    this.mail.splice(0, Math.max(0, this.mail.length - MAILS_KEPT));
    return true;
  }

  /** A right code is used up; too many wrong ones use it up too. */
  checkCode(account: Account, purpose: CodePurpose, code: unknown, target = account.email): CodeCheck {
    const key = `${purpose}:${account.id}`;
    const pending = this.codes.get(key);
    if (!pending || pending.target !== target) return 'bad_code';
    if (pending.expires < this.now()) {
      this.codes.delete(key);
      return 'expired';
    }
    if (pending.code !== code) {
      pending.wrong += 1;
      if (pending.wrong < WRONG_CODES_ALLOWED) return 'bad_code';
      this.codes.delete(key);
      return 'rate_limited';
    }
    this.codes.delete(key);
    return 'ok';
  }

  locked(account: Account): boolean {
    account.failedLogins = account.failedLogins.filter((t) => t > this.now() - LOCKOUT_MS);
    return account.failedLogins.length >= LOGIN_FAILURES_ALLOWED;
  }

  loginFailed(account: Account): void {
    account.failedLogins.push(this.now());
  }

  avatarName(account: Account): string {
    this.avatarCount += 1;
    return `${account.id}-${this.avatarCount}.jpg`;
  }

  avatarByName(name: string): Buffer | undefined {
    return [...this.accounts.values()].find((a) => a.avatar?.name === name)?.avatar?.data;
  }
}
