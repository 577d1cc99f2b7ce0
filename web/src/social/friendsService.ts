import type { KeyHolder } from '../account/keyHolder';
import type { User } from '../account/sessionRecord';
import { BACKGROUND_DEADLINE_MS, type ApiClient, type ReplyBody } from '../api/apiClient';
import { ApiError } from '../api/apiError';
import { parseInviteCode } from '../crypto/inviteCode';
import { NO_FRIENDS, readCard, readFriendLists, type Friend, type FriendLists, type OpenRoom, type RoomInvite, type UserCard } from './friendLists';
import type { StoreKeys } from './keyPair';

export const FRIENDS_PASS_MS = 20_000;
/** Timer ticks a pass still waiting may hold back; at the next one a new pass goes out beside it. */
const PASS_HOLD_TICKS = 2;

export interface FriendsDeps {
  client: ApiClient;
  keyHolder: KeyHolder;
  ensureKeyPair: (user: User, storeKeys: StoreKeys) => Promise<boolean>;
  sealForUser: (pubKey: string, text: string) => Promise<string>;
  /** The text sealed for the signed-in account, or null; an invitation's room is read from it. */
  openForUser: (envelope: string) => Promise<string | null>;
}

export type FriendsState = FriendLists & { pendingCount: number };

const withCount = (lists: FriendLists): FriendsState => ({ ...lists, pendingCount: lists.incoming.length + lists.invites.length });

/**
 * The friends state of the signed-in user, every friend action, and the loop that beats
 * presence and refreshes the lists. A timer pass is skipped while the previous one is still
 * under way, so a slow service never has passes piling up; but a pass that has waited longer
 * than two periods holds back no more, so one request that never answers cannot end the
 * heartbeats. An action's own refresh may still run beside a pass, and of overlapping
 * refreshes the one sent last wins.
 */
export function createFriendsService({ client, keyHolder, ensureKeyPair, sealForUser, openForUser }: FriendsDeps) {
  const listeners = new Set<() => void>();
  let state = withCount(NO_FRIENDS);
  let userId: string | null | undefined;
  let room: OpenRoom | null = null;
  // Bumped at every change of user: whatever an earlier user's requests bring back is dropped.
  let generation = 0;
  let timer: ReturnType<typeof setInterval> | undefined;
  let passRunning = false;
  /** Counts passes: only the newest one goes on to its refresh and ends the wait. */
  let passes = 0;
  let heldTicks = 0;
  let refreshesSent = 0;
  let newestApplied = 0;

  /** Room codes of the invitations opened so far, by envelope; kept for one user only. */
  let openedRooms = new Map<string, string>();
  /**
   * The invitation shows the room its sealed code names, which is the room joining it enters;
   * the service's own room code is not shown. One that does not open (yet) names no room.
   */
  async function openedInvite(invite: RoomInvite): Promise<RoomInvite> {
    const known = openedRooms.get(invite.blob);
    if (known !== undefined) return { ...invite, roomCode: known };
    const text = await openForUser(invite.blob).catch(() => null);
    const room = text === null ? null : parseInviteCode(text)?.room ?? null;
    if (room !== null) openedRooms.set(invite.blob, room);
    return { ...invite, roomCode: room ?? '' };
  }

  const setLists = (lists: FriendLists) => {
    state = withCount(lists);
    for (const listener of listeners) listener();
  };
  const signedIn = () => client.sessionToken() !== null;
  /**
   * Each request is the followed user's: none is sent while the stored session is someone else's
   * (or after the followed sign-out). Before the service follows anyone, the stored session counts.
   */
  const forUser = () => ({ session: true, ...(userId === undefined ? {} : { asUser: userId ?? '' }) });
  const send = (path: string, body?: unknown) => client.request(path, { ...forUser(), ...(body === undefined ? {} : { body }) });
  /** What the loop sends: a request that never answers holds up no later beat. */
  const sendInBackground = (path: string, body?: unknown) =>
    client.request(path, { ...forUser(), deadlineMs: BACKGROUND_DEADLINE_MS, ...(body === undefined ? {} : { body }) });

  async function beat(): Promise<void> {
    if (!signedIn()) return;
    await sendInBackground('/api/me/presence', { room: room?.code ?? null, title: room?.title ?? '' }).catch(() => undefined);
  }

  async function refresh(): Promise<void> {
    if (!signedIn()) return;
    const started = generation;
    const order = (refreshesSent += 1);
    let reply: ReplyBody;
    try {
      reply = await sendInBackground('/api/friends');
    } catch {
      return;
    }
    if (started !== generation || order < newestApplied) return;
    const lists = readFriendLists(reply);
    const invites = await Promise.all(lists.invites.map(openedInvite));
    if (started !== generation || order < newestApplied) return;
    newestApplied = order;
    setLists({ ...lists, invites });
  }

  async function pass(): Promise<void> {
    const started = generation;
    const mine = (passes += 1);
    const newest = () => started === generation && mine === passes;
    passRunning = true;
    heldTicks = 0;
    try {
      await beat();
      if (newest()) await refresh();
    } finally {
      if (newest()) passRunning = false;
    }
  }

  function tick(): void {
    if (passRunning && heldTicks < PASS_HOLD_TICKS) {
      heldTicks += 1;
      return;
    }
    void pass();
  }

  function stopLoop(): void {
    generation += 1;
    clearInterval(timer);
    timer = undefined;
    passRunning = false;
  }

  /** An action: its request, then (only when it succeeded) a refresh. */
  async function act(path: string, body: unknown): Promise<ReplyBody> {
    const reply = await send(path, body);
    await refresh();
    return reply;
  }

  return {
    state: (): FriendsState => state,

    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },

    /**
     * Follows the signed-in user. Any change of id, to nobody or to another account, first
     * empties the lists and the held private key: nothing of the former user reaches a request
     * of the next one. A new user then starts the loop afresh.
     */
    setUser(user: User | null, storeKeys: StoreKeys): void {
      const id = user?.id ?? null;
      if (id === userId) return;
      userId = id;
      stopLoop();
      keyHolder.clear();
      openedRooms = new Map();
      setLists(NO_FRIENDS);
      if (!user) return;
      ensureKeyPair(user, storeKeys).catch(() => undefined);
      void pass();
      timer = setInterval(tick, FRIENDS_PASS_MS);
    },

    /** The open room, read by every beat; a new room code beats at once, a new title waits for the next pass. */
    setRoom(next: OpenRoom | null): void {
      const moved = (next?.code ?? null) !== (room?.code ?? null);
      room = next;
      if (moved && userId) void beat();
    },

    /** The hook ended: no further pass. */
    stop(): void {
      stopLoop();
      userId = undefined;
    },

    actions: {
      refresh,

      async lookup(text: string): Promise<UserCard> {
        const card = readCard((await send(`/api/users/lookup?q=${encodeURIComponent(text)}`)).user);
        if (!card) throw new ApiError('server_error', 0);
        return card;
      },

      /** By handle or e-mail as typed; the reply's `status` is "accepted" when the two became friends at once. */
      request: (to: string) => act('/api/friends/request', { to }),
      requestUser: (userId: string) => act('/api/friends/request', { userId }),
      accept: (fid: string) => act('/api/friends/accept', { id: fid }).then(() => undefined),
      decline: (fid: string) => act('/api/friends/decline', { id: fid }).then(() => undefined),
      /** Ends a friendship or withdraws an outgoing request. */
      remove: (fid: string) => act('/api/friends/remove', { id: fid }).then(() => undefined),
      block: (userId: string) => act('/api/friends/block', { userId }).then(() => undefined),
      unblock: (fid: string) => act('/api/friends/unblock', { id: fid }).then(() => undefined),
      ack: (inviteId: string) => act('/api/friends/invite/ack', { id: inviteId }).then(() => undefined),

      /** Sends the printed invite code sealed for the friend alone; "no_keys" when the friend has no usable public key. */
      async invite(friend: Pick<Friend, 'id' | 'pubKey'>, roomCode: string, inviteCode: string): Promise<void> {
        if (!friend.pubKey) throw new ApiError('no_keys', 0);
        const blob = await sealForUser(friend.pubKey, inviteCode).catch(() => {
          throw new ApiError('no_keys', 0);
        });
        await send('/api/friends/invite', { to: friend.id, room: roomCode, blob });
      },
    },
  };
}

export type FriendsService = ReturnType<typeof createFriendsService>;
