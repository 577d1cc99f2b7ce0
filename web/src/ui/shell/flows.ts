import type { SavedRoom } from '../../account/roomList';
import type { SavedRooms } from '../../account/savedRooms';
import { formatInviteCode } from '../../crypto/inviteCode';
import type { TextTable } from '../../i18n';
import type { RoomSurface } from '../../room/useRoomController';
import type { Friend } from '../../social/friendLists';
import type { View } from './viewRules';

/** The shell's state as it is when a flow runs, and its setters. */
export interface ShellHandle {
  t(): TextTable;
  name(): string;
  room(): RoomSurface;
  inRoom(): boolean;
  friends(): readonly Friend[];
  savedRooms: SavedRooms;
  setRooms(list: SavedRoom[]): void;
  setNameMissing(on: boolean): void;
  setPresetCode(code: string | null): void;
  setView(view: View): void;
  setPartner(friendId: string | null): void;
  addDmTab(friendId: string): void;
  openConversation(friendId: string): Promise<void>;
  toast(text: string): void;
}

/** The operations the panels call on the shell's state. */
export function shellFlows(shell: ShellHandle) {
  async function join(code: string | null, micOn: boolean, title?: string): Promise<void> {
    const room = shell.room();
    const result = await room.join({
      invite: code ?? undefined,
      name: shell.name().trim(),
      micOn,
      noise: room.noise,
      title: title?.trim() || shell.t().gameRoom,
    });
    if (!result) return;
    shell.setRooms(shell.savedRooms.addRoom({ room: result.invite.room, secret: result.invite.secret, title: result.title }));
    shell.setNameMissing(false);
    shell.setPresetCode(null);
  }

  async function openSavedRoom(saved: SavedRoom): Promise<void> {
    if (!shell.name().trim()) {
      shell.setNameMissing(true);
      return;
    }
    if (shell.inRoom()) await shell.room().leave();
    await join(formatInviteCode({ room: saved.room, secret: saved.secret }), true, saved.title);
  }

  function openDm(friend: Friend): void {
    shell.addDmTab(friend.id);
    shell.setPartner(friend.id);
    shell.setView('dm');
    shell.openConversation(friend.id).catch(() => shell.toast(shell.t().errNetwork));
  }

  function openDmById(friendId: string): void {
    const friend = shell.friends().find((f) => f.id === friendId);
    if (friend) openDm(friend);
  }

  return { join, openSavedRoom, openDm, openDmById };
}

export type ShellFlows = ReturnType<typeof shellFlows>;
