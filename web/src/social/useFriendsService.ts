import { useEffect, useMemo, useSyncExternalStore } from 'react';
import type { User } from '../account/sessionRecord';
import type { OpenRoom } from './friendLists';
import type { FriendsService, FriendsState } from './friendsService';
import type { StoreKeys } from './keyPair';

/** The friends state and every friend action, as the friends service hook gives them. */
export type Friends = FriendsState & FriendsService['actions'];

/**
 * The shell's one call: the friends state of `user` and every friend action. `room` is the
 * room while it is connected or reconnecting, else null; only `storeKeys` of the account is used.
 */
export function useFriendsService(service: FriendsService, user: User | null, account: { storeKeys: StoreKeys }, room: OpenRoom | null) {
  const state = useSyncExternalStore(service.subscribe, service.state);
  const code = room?.code;
  const title = room?.title;
  // Before the user: the first beat of a sign-in already names the open room.
  useEffect(() => {
    service.setRoom(code === undefined ? null : { code, title: title ?? '' });
  }, [service, code, title]);
  const userId = user?.id;
  useEffect(() => {
    service.setUser(user, account.storeKeys);
    // Only a change of account restarts the loop, not a new copy of the same user.
  }, [service, userId]);
  useEffect(() => () => service.stop(), [service]);
  return useMemo(() => ({ ...state, ...service.actions }), [service, state]);
}
