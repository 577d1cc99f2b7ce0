import { ApiError } from '../api/apiError';
import { BACKGROUND_DEADLINE_MS, type ApiClient } from '../api/apiClient';
import { mergeRooms, type SavedRoom } from './roomList';
import type { SessionStore } from './sessionStore';
import { openRoomList, sealRoomList } from './syncCrypto';

interface SyncState {
  ver: number;
  blob: string | null;
}

const syncVer = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);

/** The saved-room list on the account, only ever as sealed text under the account key. */
export function createRoomSync({ client, sessions }: { client: ApiClient; sessions: SessionStore }) {
  /**
   * The version this page's list was last in step with, by session token. Another tab of the same
   * user moves the stored version with its pushes; a push from here with that version would put a
   * list that never saw the other tab's rooms in place of them. With its own, the push conflicts
   * and the account's list is merged in.
   */
  const seen = new Map<string, number>();
  // A reply that comes after a change of user belongs to the former one.
  const keepVer = (token: string, ver: unknown) => {
    const next = syncVer(ver);
    if (next === null) return;
    seen.set(token, next);
    if (sessions.loadSession()?.token === token) sessions.setSyncVer(next);
  };

  const push = async (token: string, key: CryptoKey, rooms: readonly SavedRoom[], ver: number) => {
    const reply = await client.request<{ ver: number }>('/api/me/sync', {
      token,
      withData: true,
      deadlineMs: BACKGROUND_DEADLINE_MS,
      body: { blob: await sealRoomList(key, rooms), ver },
    });
    keepVer(token, reply.ver);
  };

  /**
   * The stored session and account key when the session is `forUser`'s: a list made for one user
   * never goes to, nor comes from, the account another tab signed in meanwhile.
   */
  async function sessionOf(forUser: string) {
    const session = sessions.loadSession();
    if (session?.user.id !== forUser) return null;
    const key = await sessions.loadSyncKey();
    return key && sessions.loadSession()?.token === session.token ? { session, key } : null;
  }

  /** The local list merged with the account's; null when there is nothing to merge. A failed request raises. */
  async function pullRooms(localRooms: readonly SavedRoom[], forUser: string): Promise<SavedRoom[] | null> {
    const held = await sessionOf(forUser);
    if (!held) return null;
    const { session, key } = held;
    const reply = await client.request<SyncState>('/api/me/sync', { token: session.token, withData: true, deadlineMs: BACKGROUND_DEADLINE_MS });
    keepVer(session.token, reply.ver);
    if (typeof reply.blob !== 'string' || !reply.blob) return null;
    const remote = await openRoomList(key, reply.blob);
    return remote && mergeRooms(localRooms, remote);
  }

  /**
   * Pushes with the version last seen; on a conflict merges the account's list in and pushes once
   * more. Never raises; a result other than `rooms` itself means a conflict was merged.
   */
  async function pushRooms(rooms: SavedRoom[], forUser: string): Promise<SavedRoom[]> {
    const held = await sessionOf(forUser);
    if (!held) return rooms;
    const { session, key } = held;
    try {
      await push(session.token, key, rooms, seen.get(session.token) ?? session.syncVer);
      return rooms;
    } catch (e) {
      if (!(e instanceof ApiError) || e.status !== 409) return rooms;
      const blob = e.data?.blob;
      const remote = typeof blob === 'string' ? await openRoomList(key, blob) : null;
      const merged = remote ? mergeRooms(rooms, remote) : rooms;
      await push(session.token, key, merged, syncVer(e.data?.ver) ?? 0).catch(() => undefined);
      return merged;
    }
  }

  return { pullRooms, pushRooms };
}
