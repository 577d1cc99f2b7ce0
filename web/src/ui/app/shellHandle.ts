import type { SavedRoom } from '../../account/roomList';
import type { SavedRooms } from '../../account/savedRooms';
import type { TextTable } from '../../i18n';
import type { RoomSurface } from '../../room/useRoomController';
import type { DirectMessages } from '../../social/directMessages';
import type { DmShare } from '../../social/dmShare';
import type { Friend } from '../../social/friendLists';
import type { FriendsService } from '../../social/friendsService';
import type { Confirmation, MenuItem, MenuSource } from '../common';
import type { AccountMode } from '../account/AccountDialog';
import type { RailFocus } from '../social/FriendsRail';
import type { View } from './viewRules';

/**
 * The shell's state as it is when a flow runs (every getter reads the latest value, never the
 * one of the render that drew the panel), its setters, and the services the flows call.
 */
export interface ShellHandle {
  t(): TextTable;
  name(): string;
  room(): RoomSurface;
  inRoom(): boolean;
  view(): View;
  partner(): string | null;
  /** The signed-in user's id, or null when signed out. */
  userId(): string | null;
  friends(): readonly Friend[];
  /** The name shown for a conversation tab: the friend's, the last one known, or "…". */
  tabName(friendId: string): string;
  pendingCount(): number;
  savedRooms: SavedRooms;
  friendActions: Pick<FriendsService['actions'], 'invite' | 'ack' | 'requestUser' | 'remove' | 'block'>;
  messages: Pick<DirectMessages<Friend>, 'open' | 'markRead' | 'remove' | 'send'>;
  share: Pick<DmShare, 'start' | 'watch' | 'stop' | 'getSnapshot'>;
  /** The text sealed for this account, or null when it cannot be opened. */
  openForUser(envelope: string): Promise<string | null>;
  copyText(text: string): Promise<void>;
  setRooms(list: SavedRoom[]): void;
  setNameMissing(on: boolean): void;
  setPresetCode(code: string | null): void;
  setView(view: View): void;
  setPartner(friendId: string | null): void;
  setGuest(on: boolean): void;
  setRailFocus(focus: RailFocus | null): void;
  openAccount(mode: AccountMode): void;
  confirm(confirmation: Confirmation): void;
  openMenu(source: MenuSource, items: readonly MenuItem[], title?: string): void;
  addDmTab(friendId: string): void;
  removeDmTab(friendId: string): void;
  toast(text: string): void;
}
