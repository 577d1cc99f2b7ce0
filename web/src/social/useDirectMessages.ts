import { useEffect, useMemo, useSyncExternalStore } from 'react';
import type { User } from '../account/sessionRecord';
import type { DirectMessages, IncomingMessage } from './directMessages';
import type { DmShare } from './dmShare';
import type { Friend } from './friendLists';

/**
 * The conversations of `user` with the current `friends`; `incoming` hears every message
 * another user sent. Signing out, another user and the shell's end stop the poll.
 */
export function useDirectMessages(dm: DirectMessages<Friend>, user: User | null, friends: readonly Friend[], incoming: IncomingMessage<Friend>) {
  const view = useSyncExternalStore(dm.subscribe, dm.getSnapshot);
  // Before the user: the first poll reply already finds the keys and entries.
  useEffect(() => dm.setFriends(friends), [dm, friends]);
  useEffect(() => dm.setIncoming(incoming), [dm, incoming]);
  const userId = user?.id ?? null;
  useEffect(() => {
    dm.setUser(userId);
    return () => dm.setUser(null);
  }, [dm, userId]);
  return useMemo(
    () => ({
      ...view,
      open: (peerId: string) => dm.open(peerId),
      send: (peerId: string, text: string) => dm.send(peerId, text),
      markRead: (peerId: string) => dm.markRead(peerId),
      remove: (peerId: string) => dm.remove(peerId),
    }),
    [dm, view],
  );
}

/** The screen share with a friend for `user`; it ends when the user goes or the shell ends. */
export function useDmShare(share: DmShare, user: User | null) {
  const view = useSyncExternalStore(share.subscribe, share.getSnapshot);
  const userId = user?.id ?? null;
  useEffect(() => {
    share.setUser(userId);
    return () => share.setUser(null);
  }, [share, userId]);
  return useMemo(() => ({ ...view, start: share.start, watch: share.watch, stop: () => share.stop() }), [share, view]);
}
