import { readItem, removeItem, writeItem, type KeyValueStore } from '../api/storage';
import { SESSION_KEY, SYNC_KEY } from '../api/storageKeys';
import { parseSession, readStoredSession, type Session } from './sessionRecord';
import { exportSyncKey, importSyncKey } from './syncCrypto';

/** "local" keeps the session across restarts (remembered); "session" only for this run. */
export type StorageChoice = 'local' | 'session';

export interface SessionStoreDeps {
  local: KeyValueStore;
  session: KeyValueStore;
  /** Where another tab's writes to the storage are heard (the window's "storage" events). */
  events?: Pick<EventTarget, 'addEventListener'>;
}

/** The session record and the account key, in the storage the person chose at sign-in. */
export function createSessionStore({ local, session, events }: SessionStoreDeps) {
  // A session already in session storage is one of this run that was not remembered.
  let choice: StorageChoice = readItem(session, SESSION_KEY) !== null ? 'session' : 'local';
  const listeners = new Set<() => void>();
  const elsewhere = new Set<() => void>();
  const rejections = new Set<() => void>();
  const chosen = () => (choice === 'local' ? local : session);
  const other = () => (choice === 'local' ? session : local);
  const notify = () => {
    for (const listener of listeners) listener();
  };
  // The token this tab last knew stored. Another one found there was put (or taken) by someone
  // else: another tab signing in or out, or the storage cleared under the running page.
  let known = readStoredSession(local, session)?.token ?? null;
  const movedElsewhere = (): boolean => {
    const token = readStoredSession(local, session)?.token ?? null;
    if (token === known) return false;
    known = token;
    return true;
  };
  const changedElsewhere = () => {
    notify();
    for (const listener of elsewhere) listener();
  };
  // Another tab that signs in, out or as someone else changes the stored session under this one:
  // its listeners hear it as they hear a change made here (a cleared storage has no key).
  events?.addEventListener('storage', (e) => {
    const { key } = e as StorageEvent;
    if (key !== null && key !== SESSION_KEY && key !== SYNC_KEY) return;
    if (movedElsewhere()) changedElsewhere();
    else notify();
  });

  const store = {
    choice: () => choice,
    setChoice(next: StorageChoice): void {
      choice = next;
    },

    /** A read that finds the session changed by someone else tells the listeners (once this read is done). */
    loadSession(): Session | null {
      const record = readStoredSession(local, session);
      if ((record?.token ?? null) !== known && movedElsewhere()) queueMicrotask(changedElsewhere);
      return record;
    },

    saveSession(record: Session | null): void {
      // A change to the stored session (its user, its version) stays where that session is kept:
      // a tab that follows a session another tab remembered must not move it into its own storage.
      const kept = record && [local, session].find((s) => parseSession(readItem(s, SESSION_KEY))?.token === record.token);
      if (record && kept) {
        writeItem(kept, SESSION_KEY, JSON.stringify(record));
      } else if (record) {
        writeItem(chosen(), SESSION_KEY, JSON.stringify(record));
        removeItem(other(), SESSION_KEY);
      } else {
        removeItem(local, SESSION_KEY);
        removeItem(session, SESSION_KEY);
      }
      known = readStoredSession(local, session)?.token ?? null;
      notify();
    },

    setSyncVer(syncVer: number): void {
      const current = store.loadSession();
      if (current) store.saveSession({ ...current, syncVer });
    },

    sessionToken: (): string | null => store.loadSession()?.token ?? null,

    /** A key left in the other storage by an earlier sign-in goes, or it would be read first. */
    async storeSyncKey(key: CryptoKey): Promise<void> {
      writeItem(chosen(), SYNC_KEY, await exportSyncKey(key));
      removeItem(other(), SYNC_KEY);
    },

    async loadSyncKey(): Promise<CryptoKey | null> {
      const text = readItem(local, SYNC_KEY) ?? readItem(session, SYNC_KEY);
      return text === null ? null : importSyncKey(text);
    },

    removeSyncKey(): void {
      removeItem(local, SYNC_KEY);
      removeItem(session, SYNC_KEY);
    },

    /** Called after every save, whoever saved, and when another tab changes the session or the key. */
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },

    /** Called when someone other than this tab's own saves put another session in place, or none. */
    subscribeElsewhere(listener: () => void): () => void {
      elsewhere.add(listener);
      return () => elsewhere.delete(listener);
    },

    /** The service refused `token`; when it is still the stored session's, the listeners hear it. */
    rejected(token: string): void {
      if (store.sessionToken() !== token) return;
      for (const listener of rejections) listener();
    },

    subscribeRejected(listener: () => void): () => void {
      rejections.add(listener);
      return () => rejections.delete(listener);
    },
  };
  return store;
}

export type SessionStore = ReturnType<typeof createSessionStore>;
