import { ApiError } from '../api/apiError';
import type { DmApi } from './dmApi';
import { groupByPeer, mergeMessages, openMessage, sealMessage, type DecodedMessage } from './dmMessages';
import { startDmPoll, type PollReply } from './dmPoll';
import { createPairKeys, type KeyedFriend, type PairKeyDeps, type PairKeys } from './pairKeys';
import { markerOf } from './shareMarkers';

export interface DirectMessagesView {
  /** Conversations of this session by peer id, each in ascending time. */
  threads: ReadonlyMap<string, readonly DecodedMessage[]>;
  /** Unread messages by peer id, as the service counts them. */
  unread: ReadonlyMap<string, number>;
}

/** Called for each message another user sent, once it is in its conversation. */
export type IncomingMessage<F extends KeyedFriend> = (message: DecodedMessage, friend: F | undefined) => void;

export interface DirectMessagesDeps<F extends KeyedFriend = KeyedFriend> extends Pick<PairKeyDeps, 'ownPrivateKey' | 'pairKey'> {
  api: Pick<DmApi, 'history' | 'read' | 'remove' | 'send' | 'poll'>;
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  /**
   * Fetches the friend list anew and gives it: a friend who signed in moments ago may have
   * published the key a message needs after the last pass of the friends loop.
   */
  refreshFriends?(): Promise<readonly F[]>;
}

const EMPTY: DirectMessagesView = { threads: new Map(), unread: new Map() };

/**
 * The signed-in user's conversations: one long poll while someone is signed in, and sending,
 * opening, reading and deleting. React reads it as an external store.
 */
export class DirectMessages<F extends KeyedFriend> {
  private view = EMPTY;
  private readonly listeners = new Set<() => void>();
  private me: string | null = null;
  private friends: readonly F[] = [];
  private incoming: IncomingMessage<F> | null = null;
  private stopPoll: (() => void) | null = null;
  /** Counts user changes; work begun for a former user merges nothing. */
  private epoch = 0;
  private readonly keys: PairKeys;

  constructor(private readonly deps: DirectMessagesDeps<F>) {
    this.keys = createPairKeys({ ...deps, friends: () => this.friends });
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): DirectMessagesView => this.view;

  /** The current friend entries: they give the pair keys and the entries handed to `incoming`. */
  setFriends(friends: readonly F[]): void {
    this.friends = friends;
  }

  setIncoming(incoming: IncomingMessage<F> | null): void {
    this.incoming = incoming;
  }

  /** A new user (or none) stops the former poll and forgets everything of the former user. */
  setUser(userId: string | null): void {
    if (userId === this.me) return;
    this.stopPoll?.();
    this.stopPoll = null;
    this.me = userId;
    this.epoch += 1;
    this.keys.clear();
    this.publish(EMPTY);
    if (!userId) return;
    const epoch = this.epoch;
    this.stopPoll = startDmPoll({
      poll: (since, signal) => this.deps.api.poll(since, signal, userId),
      handle: (reply) => this.takePoll(reply, userId, epoch),
      now: this.deps.now,
      setTimeout: this.deps.setTimeout,
    });
  }

  /** Loads the conversation, shows it read and tells the service; raises when it cannot be loaded (or nobody is signed in). */
  async open(peerId: string): Promise<void> {
    const { me, epoch } = this;
    if (!me) throw new ApiError('unauthorized', 401);
    const wire = await this.deps.api.history(peerId, me);
    const opened = await Promise.all(wire.map((m) => openMessage(m, me, this.keyFor)));
    if (epoch !== this.epoch) return;
    this.merge(peerId, opened);
    this.zeroUnread(peerId);
    await this.deps.api.read(peerId, me).catch(() => {});
  }

  /** Raises ApiError "no_keys" without a pair key (nothing is sent), else the call's own failure. */
  async send(peerId: string, text: string): Promise<void> {
    const { epoch, me } = this;
    if (!me) throw new ApiError('unauthorized', 401);
    const key = await this.keys.get(peerId);
    if (!key) throw new ApiError('no_keys', 0);
    const sent = await this.deps.api.send(peerId, await sealMessage(key, text), me);
    // A reply that does not name the message leaves it to the poll, which brings it too.
    if (!sent || epoch !== this.epoch) return;
    const marker = markerOf(text);
    this.merge(peerId, [{ ...sent, read: false, text, ...(marker ? { marker } : {}) }]);
  }

  /** Shows the conversation read at once; the service is told in the background. */
  markRead(peerId: string): void {
    this.zeroUnread(peerId);
    if (this.me) this.deps.api.read(peerId, this.me).catch(() => {});
  }

  /** Deletes the conversation on the service; only then is it dropped here. */
  async remove(peerId: string): Promise<void> {
    const { epoch, me } = this;
    if (!me) throw new ApiError('unauthorized', 401);
    await this.deps.api.remove(peerId, me);
    if (epoch !== this.epoch) return;
    const threads = new Map(this.view.threads);
    const unread = new Map(this.view.unread);
    threads.delete(peerId);
    unread.delete(peerId);
    this.publish({ threads, unread });
  }

  private readonly keyFor = (peerId: string) => this.keys.get(peerId);

  private async takePoll(reply: PollReply, me: string, epoch: number): Promise<void> {
    if (epoch !== this.epoch) return;
    this.publish({ ...this.view, unread: new Map(reply.unread) });
    const groups = groupByPeer(reply.messages, me);
    // A message from someone whose key is not held yet: the friend list is fetched again first.
    const unkeyed = [...groups.keys()].some((peer) => !this.friends.find((f) => f.id === peer)?.pubKey);
    if (unkeyed && this.deps.refreshFriends) {
      const fresh = await this.deps.refreshFriends().catch(() => null);
      if (epoch !== this.epoch) return;
      if (fresh) this.friends = fresh;
    }
    for (const [peer, group] of groups) {
      const opened = await Promise.all(group.map((m) => openMessage(m, me, this.keyFor)));
      if (epoch !== this.epoch) return;
      this.merge(peer, opened);
      const friend = this.friends.find((f) => f.id === peer);
      for (const m of opened) if (m.from !== me) this.incoming?.(m, friend);
    }
  }

  private merge(peerId: string, messages: readonly DecodedMessage[]): void {
    const thread = this.view.threads.get(peerId) ?? [];
    const merged = mergeMessages(thread, messages);
    if (merged === thread && this.view.threads.has(peerId)) return;
    this.publish({ ...this.view, threads: new Map(this.view.threads).set(peerId, merged) });
  }

  private zeroUnread(peerId: string): void {
    if (!this.view.unread.get(peerId)) return;
    this.publish({ ...this.view, unread: new Map(this.view.unread).set(peerId, 0) });
  }

  private publish(view: DirectMessagesView): void {
    if (view === this.view) return;
    this.view = view;
    for (const l of this.listeners) l();
  }
}
