import type { AccountService } from './accountService';
import type { SavedRoom } from './roomList';
import type { SavedRooms } from './savedRooms';

export interface SyncCycleDeps {
  rooms: SavedRooms;
  account: Pick<AccountService, 'pullRooms' | 'pushRooms'>;
  /** Hands the list to whatever shows it. */
  show: (rooms: SavedRoom[]) => void;
}

/** Keeps the shown saved-room list and the account's copy in step as users and rooms change. */
export function createSyncCycle({ rooms, account, show }: SyncCycleDeps) {
  let userId: string | null = null;
  // Bumped at every change of user: work begun for a former user must not touch the new one's list.
  let generation = 0;

  async function pushAfterChange(list: SavedRoom[]): Promise<void> {
    show(list);
    if (userId === null) return;
    const started = generation;
    const back = await account.pushRooms(list);
    if (back !== list && started === generation) show(rooms.replaceRooms(back));
  }

  return {
    async userChanged(next: string | null): Promise<void> {
      userId = next;
      const started = (generation += 1);
      rooms.selectRoomsKey(next);
      show(rooms.loadRooms());
      if (next === null) return;
      const merged = await account.pullRooms(rooms.loadRooms()).catch(() => null);
      if (started !== generation) return;
      const list = merged ? rooms.replaceRooms(merged) : rooms.loadRooms();
      show(list);
      await account.pushRooms(list);
    },

    joined: (entry: Pick<SavedRoom, 'room' | 'secret' | 'title'>) => pushAfterChange(rooms.addRoom(entry)),
    forgotten: (room: string) => pushAfterChange(rooms.forgetRoom(room)),

    /** The new title reaches the account with the next push. */
    renamed(room: string, title: string): void {
      show(rooms.renameRoom(room, title));
    },
  };
}
