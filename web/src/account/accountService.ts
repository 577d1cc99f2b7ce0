import { ApiError } from '../api/apiError';
import type { ApiClient, ReplyBody } from '../api/apiClient';
import { removeItem, writeItem, type KeyValueStore } from '../api/storage';
import type { RandomBytes } from '../crypto/random';
import type { AvatarImages } from './avatarImage';
import type { KeyHolder } from './keyHolder';
import type { SavedRoom } from './roomList';
import { createRoomSync } from './roomSync';
import { readUser, type Session, type User } from './sessionRecord';
import type { SessionStore } from './sessionStore';
import { deriveSyncKey, newSyncSalt, sealRoomList, sealText } from './syncCrypto';
import type { Lang } from '../i18n';
import { LAST_EMAIL_KEY, REMEMBER_KEY } from '../api/storageKeys';


export const SESSION_LOST_EVENT = 'tw:session-lost';
const AVATAR_WAIT_MS = 8000;

export interface AccountDeps {
  client: ApiClient;
  sessions: SessionStore;
  keyHolder: KeyHolder;
  /** Local storage, for the remember-me marks the welcome screen reads. */
  local: KeyValueStore;
  clientId: () => string;
  /** The interface language, read when a request is built. */
  lang: () => Lang;
  /** Tells the window that the stored session was rejected. */
  sessionLost: () => void;
  avatars: AvatarImages;
  random?: RandomBytes;
}

export interface RegisterFields {
  email: string;
  password: string;
  displayName: string;
  firstName: string;
  lastName: string;
  handle?: string;
}

export type ProfileFields = Pick<User, 'displayName' | 'firstName' | 'lastName'>;

// A 200 reply without the fields it must carry is no success either.
const malformedReply = () => new ApiError('server_error', 0);

function userOf(reply: Partial<{ user: unknown }>): User {
  const user = readUser(reply.user);
  if (!user) throw malformedReply();
  return user;
}

const syncVerOf = (user: User): number | undefined => (typeof user.syncVer === 'number' ? user.syncVer : undefined);

/** Every account operation, the session check at start and the user as the screens show it. */
export function createAccountService(deps: AccountDeps) {
  const { client, sessions, keyHolder, local } = deps;
  const sync = createRoomSync({ client, sessions });
  const listeners = new Set<() => void>();
  let preview: string | null = null;
  let version = 0;
  let shown: { version: number; user: User | null } = { version: -1, user: null };

  const changed = () => {
    version += 1;
    for (const listener of listeners) listener();
  };
  sessions.subscribe(changed);
  const setPreview = (url: string | null) => {
    preview = url;
    changed();
  };

  const anonymous = (path: string, body: unknown) => client.request(path, { body, withData: true });
  const withSession = (session: Session, path: string, body?: unknown) =>
    client.request(path, { token: session.token, withData: true, ...(body === undefined ? {} : { body }) });
  /**
   * Saves the user of a reply into the session as it is stored now (a push may have moved its
   * version meanwhile); a session that ended or changed while the request ran stays as it is.
   */
  const saveUser = (started: Session, user: User, syncVer?: number) => {
    const current = sessions.loadSession();
    if (current?.token === started.token) sessions.saveSession({ ...current, user, syncVer: syncVer ?? current.syncVer });
  };

  /** Runs `op` with the stored session; without one nothing is sent. */
  async function signedIn<T>(op: (session: Session) => Promise<T>): Promise<T | undefined> {
    const session = sessions.loadSession();
    return session ? op(session) : undefined;
  }

  /** The user of a sign-in reply; the account key is stored before the session. */
  async function completeSignIn(reply: ReplyBody, password: string): Promise<User> {
    const user = userOf(reply);
    if (typeof reply.token !== 'string' || !reply.token || typeof user.syncSalt !== 'string') throw malformedReply();
    await sessions.storeSyncKey(await deriveSyncKey(password, user.syncSalt));
    sessions.saveSession({ token: reply.token, user, syncVer: syncVerOf(user) ?? 0 });
    return user;
  }

  function rememberChoice(email: string, remember: boolean): void {
    sessions.setChoice(remember ? 'local' : 'session');
    if (remember) writeItem(local, LAST_EMAIL_KEY, email);
    else removeItem(local, LAST_EMAIL_KEY);
    writeItem(local, REMEMBER_KEY, remember ? '1' : '0');
  }

  function signOutLocally(): void {
    sessions.saveSession(null);
    sessions.removeSyncKey();
  }

  /** The service refused the stored session: signed out here, and the window hears it was lost. */
  function sessionLost(): void {
    // Listeners of the event find the session and the key already gone.
    signOutLocally();
    deps.sessionLost();
  }
  sessions.subscribeRejected(sessionLost);

  return {
    /** The session's user, showing the photo preview while an upload runs; the same object until something changes. */
    user(): User | null {
      if (shown.version !== version) {
        const session = sessions.loadSession();
        shown = { version, user: session && (preview ? { ...session.user, avatarUrl: preview } : session.user) };
      }
      return shown.user;
    },

    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },

    /** Called when another tab, or a storage cleared under the page, changed who is signed in. */
    changedElsewhere: (listener: () => void): (() => void) => sessions.subscribeElsewhere(listener),

    /** Once at start: only a 401 signs the person out; offline the stored session stays. */
    async checkSession(): Promise<void> {
      const session = sessions.loadSession();
      if (!session) return;
      try {
        const user = userOf(await withSession(session, '/api/me'));
        saveUser(session, user, syncVerOf(user));
      } catch (e) {
        if (!(e instanceof ApiError) || e.status !== 401) return;
        // The client may have passed the refusal on already: the session is lost once.
        if (sessions.sessionToken() === session.token) sessionLost();
      }
    },

    async refresh(): Promise<void> {
      await signedIn(async (session) => {
        const user = userOf(await withSession(session, '/api/me'));
        saveUser(session, user, syncVerOf(user));
      }).catch(() => undefined);
    },

    async register(fields: RegisterFields): Promise<void> {
      const { handle, ...required } = fields;
      await anonymous('/api/auth/register', { ...required, ...(handle ? { handle } : {}), lang: deps.lang() });
    },

    async resend(email: string): Promise<void> {
      await anonymous('/api/auth/resend', { email, lang: deps.lang() });
    },

    async verify(email: string, code: string, password: string): Promise<User> {
      return completeSignIn(await anonymous('/api/auth/verify', { email, code, cid: deps.clientId() }), password);
    },

    async login(email: string, password: string, remember = true): Promise<User> {
      rememberChoice(email, remember);
      const reply = await anonymous('/api/auth/login', { email, password, cid: deps.clientId(), lang: deps.lang() });
      return completeSignIn(reply, password);
    },

    async resetRequest(email: string): Promise<void> {
      await anonymous('/api/auth/reset/request', { email, lang: deps.lang() });
    },

    async reset(email: string, code: string, password: string): Promise<User> {
      return completeSignIn(await anonymous('/api/auth/reset', { email, code, password, cid: deps.clientId() }), password);
    },

    /** Signed out here before the service hears of it; never raises. */
    async logout(): Promise<void> {
      const session = sessions.loadSession();
      sessions.saveSession(null);
      keyHolder.clear();
      sessions.removeSyncKey();
      if (session) await withSession(session, '/api/me/logout', {}).catch(() => undefined);
    },

    async updateProfile(fields: ProfileFields): Promise<User | null> {
      const user = await signedIn(async (session) => {
        const next = userOf(await withSession(session, '/api/me/profile', fields));
        saveUser(session, next);
        return next;
      });
      return user ?? null;
    },

    async requestPasswordCode(current: string): Promise<void> {
      await signedIn((session) => withSession(session, '/api/me/password/request', { current, lang: deps.lang() }));
    },

    /** A new salt and key; the saved rooms and the held private key are sealed anew under it. */
    async changePassword(current: string, password: string, code: string, rooms: readonly SavedRoom[]): Promise<void> {
      await signedIn(async (session) => {
        const syncSalt = newSyncSalt(deps.random);
        const key = await deriveSyncKey(password, syncSalt);
        const held = keyHolder.get();
        const encPriv = held === null ? null : await sealText(key, held);
        const syncBlob = await sealRoomList(key, rooms);
        const user = userOf(await withSession(session, '/api/me/password', { current, password, code, syncSalt, syncBlob, encPriv }));
        if (sessions.loadSession()?.token !== session.token) return;
        await sessions.storeSyncKey(key);
        saveUser(session, user, syncVerOf(user) ?? 0);
      });
    },

    async requestEmailCode(email: string, password: string): Promise<void> {
      await signedIn((session) => withSession(session, '/api/me/email/request', { email, password, lang: deps.lang() }));
    },

    async changeEmail(email: string, code: string): Promise<void> {
      await signedIn(async (session) => saveUser(session, userOf(await withSession(session, '/api/me/email', { email, code }))));
    },

    async setHandle(handle: string): Promise<void> {
      await signedIn(async (session) => saveUser(session, userOf(await withSession(session, '/api/me/handle', { handle }))));
    },

    async storeKeys(pubKey: string, encPriv: string): Promise<void> {
      await signedIn(async (session) => saveUser(session, userOf(await withSession(session, '/api/me/keys', { pubKey, encPriv }))));
    },

    /** Shows the 128 × 128 photo at once and keeps it shown until the service's copy has loaded. */
    async uploadAvatar(file: Blob): Promise<void> {
      await signedIn(async (session) => {
        try {
          const dataUrl = await deps.avatars.square128(file);
          setPreview(dataUrl);
          const user = userOf(await withSession(session, '/api/me/avatar', { data: dataUrl.slice(dataUrl.indexOf(',') + 1) }));
          if (user.avatarUrl) await deps.avatars.waitForLoad(user.avatarUrl, AVATAR_WAIT_MS);
          saveUser(session, user);
        } finally {
          setPreview(null);
        }
      });
    },

    async removeAvatar(): Promise<void> {
      await signedIn(async (session) => {
        setPreview(null);
        saveUser(session, userOf(await withSession(session, '/api/me/avatar/delete', {})));
      });
    },

    /** Only a deletion the service confirmed signs the person out. */
    async deleteAccount(password: string): Promise<void> {
      await signedIn(async (session) => {
        await withSession(session, '/api/me/delete', { password });
        signOutLocally();
      });
    },

    pullRooms: sync.pullRooms,
    pushRooms: sync.pushRooms,
  };
}

export type AccountService = ReturnType<typeof createAccountService>;
