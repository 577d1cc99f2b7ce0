import type { Routes } from '../http.ts';
import { AccountStore } from './accountStore.ts';
import { registerAuthRoutes } from './authRoutes.ts';
import { publicUser } from './fields.ts';
import { registerMeRoutes } from './meRoutes.ts';

/** Who a session token belongs to, as the room endpoints need it. */
export interface SessionUsers {
  /** The account id and photo address of a live session; null for a guest or an unknown token. */
  userOf(session: unknown): { uid: string; avatar?: string } | null;
}

/**
 * Accounts, sessions and the sealed saved-room list, in memory. Codes are not mailed:
 * GET /__mail lists what would have been sent.
 */
export function registerAccountRoutes(routes: Routes, origin: () => string): SessionUsers & { store: AccountStore } {
  const store = new AccountStore();
  registerAuthRoutes(routes, store, origin);
  registerMeRoutes(routes, store, origin);
  routes.set('GET /__mail', () => ({ status: 200, json: store.mail }));
  return {
    store,
    userOf(session) {
      const account = typeof session === 'string' ? store.bySession(session) : undefined;
      if (!account) return null;
      const { avatarUrl } = publicUser(account, origin());
      return { uid: account.id, ...(avatarUrl ? { avatar: avatarUrl } : {}) };
    },
  };
}
