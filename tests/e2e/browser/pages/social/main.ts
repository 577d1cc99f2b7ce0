// Direct messages and the friend screen share with the interface's real wiring (account,
// key pair, friends, service client, LiveKit), driven through window.social by the browser
// tests. Each page signs in without being remembered, so its session stays in its own tab.
// The bare LiveKit helpers (window.lk) come along for a participant that is no friend.
import '../../../rooms/page/main';
import { account } from '../../../../../web/src/page/account';
import type { DecodedMessage } from '../../../../../web/src/social/dmMessages';
import { directMessages, dmShare } from '../../../../../web/src/page/directMessages';
import type { Friend } from '../../../../../web/src/social/friendLists';
import { ensureKeyPair, friendsService } from '../../../../../web/src/page/friends';
import { isFriendSharing } from '../../../../../web/src/social/shareMarkers';
import { remoteTileFrame } from '../../../rooms/page/videoFrame';

const incoming: Array<{ text: string; from: string; friend: string | null }> = [];
const friends = () => friendsService.state().friends;
// The entries as last refreshed: a share asked for after sign-out still names its friend.
let known: readonly Friend[] = [];
const friendById = (id: string): Friend => {
  const friend = known.find((f) => f.id === id);
  if (!friend) throw new Error(`${id} is no friend`);
  return friend;
};
const plain = ({ id, from, to, ts, read, text, marker, broken }: DecodedMessage) => ({ id, from, to, ts, read, text, marker, broken });

/** The failure's code (or name) as data, or null when the call succeeded. */
const outcome = (run: () => Promise<unknown>) =>
  run().then(
    () => null,
    (e: { code?: string; status?: number; name?: string }) => ({ code: e.code ?? e.name, status: e.status }),
  );

const social = {
  incoming,

  /** Signs in for this tab only and makes sure the account holds a key pair. */
  async signIn(email: string, password: string) {
    const user = await account.login(email, password, false);
    const keyed = await ensureKeyPair(user, account.storeKeys);
    friendsService.setUser(user, account.storeKeys);
    return { id: user.id, keyed };
  },

  /** The friend list as the service has it now; the conversations follow it. */
  async refreshFriends() {
    await friendsService.actions.refresh();
    known = friends();
    directMessages.setFriends(known);
    return known.map((f) => ({ id: f.id, displayName: f.displayName, hasKey: typeof f.pubKey === 'string' }));
  },

  startMessages() {
    directMessages.setIncoming((m, friend) => incoming.push({ text: m.text, from: m.from, friend: friend?.displayName ?? null }));
    directMessages.setUser(account.user()?.id ?? null);
    dmShare.setUser(account.user()?.id ?? null);
  },

  async signOut() {
    directMessages.setUser(null);
    dmShare.setUser(null);
    friendsService.setUser(null, account.storeKeys);
    await account.logout();
  },

  send: (peer: string, text: string) => outcome(() => directMessages.send(peer, text)),
  open: (peer: string) => outcome(() => directMessages.open(peer)),
  markRead: (peer: string) => directMessages.markRead(peer),
  thread: (peer: string) => (directMessages.getSnapshot().threads.get(peer) ?? []).map(plain),
  unread: () => Object.fromEntries(directMessages.getSnapshot().unread),
  friendSharing: (peer: string) => isFriendSharing(peer, directMessages.getSnapshot().threads.get(peer) ?? []),

  startShare: (friendId: string) => outcome(() => dmShare.start(friendById(friendId))),
  watchShare: (friendId: string) => outcome(() => dmShare.watch(friendById(friendId))),
  stopShare: () => dmShare.stop(),
  share: () => {
    const { session, shares } = dmShare.getSnapshot();
    return { session, shares: shares.map(({ track, ...tile }) => ({ ...tile, kind: track.kind })) };
  },
  /** Waits for a decoded frame of the friend's share tile; its size, or null on timeout. */
  shareFrame: (timeoutMs: number) => remoteTileFrame(() => dmShare.getSnapshot().shares, timeoutMs),
};

declare global {
  interface Window {
    social: typeof social;
  }
}
window.social = social;
