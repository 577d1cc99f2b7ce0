import { useCallback, useEffect, useRef, useState } from 'react';
import { mergeRooms, type SavedRoom } from '../../account/roomList';
import type { SavedRooms } from '../../account/savedRooms';

/** What the saved-room list needs of the account. */
export interface RoomSyncAccount {
  /** Each for the user named: nothing is sent when the stored session is someone else's. */
  pullRooms(local: readonly SavedRoom[], forUser: string): Promise<SavedRoom[] | null>;
  pushRooms(rooms: SavedRoom[], forUser: string): Promise<SavedRoom[]>;
}

/**
 * The saved rooms of the signed-in user (or of the guest), kept in step with the account. A
 * list that came back from the account while the local one changed is merged into it, never
 * put in its place, so a room joined meanwhile stays.
 */
export function useSavedRooms(store: SavedRooms, account: RoomSyncAccount, userId: string | null, openRoom: { code: string; title: string } | null) {
  const [rooms, setShown] = useState<readonly SavedRoom[]>(() => store.loadRooms());
  const current = useRef(rooms);
  const user = useRef(userId);

  const show = useCallback((list: readonly SavedRoom[]) => {
    current.current = list;
    setShown(list);
  }, []);

  /** Stores what the account answered for `sent`; a local change since then is kept in it. */
  const settle = useCallback(
    (sent: readonly SavedRoom[], answer: readonly SavedRoom[]) => {
      const merged = current.current === sent ? answer : mergeRooms(current.current, answer);
      // Every tab of the machine keeps the list in the one local storage: a room another tab of
      // the same user saved while this request ran is there and not in this tab's list. Storing
      // this tab's list in its place would erase it before it ever reached the account.
      const kept = store.replaceRooms(mergeRooms(merged, store.loadRooms()));
      show(kept);
      return kept;
    },
    [store, show],
  );

  const push = useCallback(
    async (list: SavedRoom[]) => {
      const pushedFor = user.current;
      if (pushedFor === null) return;
      const back = await account.pushRooms(list, pushedFor);
      if (back !== list && user.current === pushedFor) settle(list, back);
    },
    [account, settle],
  );

  const setRooms = useCallback(
    (list: SavedRoom[]) => {
      show(list);
      if (user.current !== null) push(list).catch(() => undefined);
    },
    [show, push],
  );

  useEffect(() => {
    user.current = userId;
    store.selectRoomsKey(userId);
    const local = store.loadRooms();
    show(local);
    if (userId === null) return;
    let live = true;
    (async () => {
      // An account that holds no list yet (a new one), or one whose list cannot be opened or
      // fetched, gets the local list: the rooms saved on this machine follow the account.
      const pulled = await account.pullRooms(local, userId).catch(() => null);
      if (!live) return;
      const kept = pulled ? settle(local, pulled) : store.loadRooms();
      const back = await account.pushRooms(kept, userId);
      if (live && back !== kept) settle(kept, back);
    })().catch(() => undefined);
    return () => {
      live = false;
    };
  }, [store, account, userId, show, settle]);

  const code = openRoom?.code;
  const title = openRoom?.title;
  useEffect(() => {
    // A rename reaches the account with the next push.
    if (code && title) show(store.renameRoom(code, title));
  }, [store, show, code, title]);

  return [rooms, setRooms] as const;
}
