import { readItem, removeItem, writeItem, type KeyValueStore } from '../api/storage';
import { cleanRoomList, MAX_SAVED_ROOMS, type SavedRoom } from './roomList';
import { SAVED_ROOMS_KEY } from '../api/storageKeys';

export interface SavedRoomsDeps {
  /** Saved rooms always live in local storage, whether or not the session is remembered. */
  local: KeyValueStore;
  now: () => number;
}

/** The saved-room list of the current user (or of the guest), newest first, at most 12. */
export function createSavedRooms({ local, now }: SavedRoomsDeps) {
  let key = SAVED_ROOMS_KEY;

  const loadRooms = (): SavedRoom[] => {
    const text = readItem(local, key);
    if (text === null) return [];
    try {
      return cleanRoomList(JSON.parse(text));
    } catch {
      return [];
    }
  };

  const replaceRooms = (rooms: readonly SavedRoom[]): SavedRoom[] => {
    const kept = rooms.slice(0, MAX_SAVED_ROOMS);
    writeItem(local, key, JSON.stringify(kept));
    return kept;
  };

  return {
    /** With a user whose list does not exist yet, the guest's list moves to that user. */
    selectRoomsKey(userId: string | null): void {
      key = userId === null ? SAVED_ROOMS_KEY : `${SAVED_ROOMS_KEY}.${userId}`;
      if (userId === null || readItem(local, key) !== null) return;
      const guest = readItem(local, SAVED_ROOMS_KEY);
      writeItem(local, key, guest ?? '[]');
      // Only a list that arrived under the user's key may leave the guest's.
      if (guest !== null && readItem(local, key) === guest) removeItem(local, SAVED_ROOMS_KEY);
    },

    loadRooms,
    storeRooms: (rooms: readonly SavedRoom[]): void => void replaceRooms(rooms),
    replaceRooms,

    addRoom(entry: Pick<SavedRoom, 'room' | 'secret' | 'title'>): SavedRoom[] {
      const rest = loadRooms().filter((r) => r.room !== entry.room);
      return replaceRooms([{ room: entry.room, secret: entry.secret, title: entry.title, lastJoined: now() }, ...rest]);
    },

    forgetRoom: (room: string): SavedRoom[] => replaceRooms(loadRooms().filter((r) => r.room !== room)),

    renameRoom: (room: string, title: string): SavedRoom[] =>
      replaceRooms(loadRooms().map((r) => (r.room === room ? { ...r, title } : r))),
  };
}

export type SavedRooms = ReturnType<typeof createSavedRooms>;
