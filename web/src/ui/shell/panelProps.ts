// What the shell hands each panel and screen. The panels take these as their inputs.
import type { SavedRoom } from '../../account/roomList';
import type { User } from '../../account/sessionRecord';
import type { useAccountService } from '../../account/useAccountService';
import type { useAutostartSetting } from '../../desktop/useAutostartSetting';
import type { Lang, TextTable } from '../../i18n';
import type { RoomSurface } from '../../room/useRoomController';
import type { PeerRow } from '../../room/peers/peerRows';
import type { DecodedMessage } from '../../social/dmMessages';
import type { DmShareView } from '../../social/dmShare';
import type { Friend, RoomInvite } from '../../social/friendLists';
import type { FriendsService, FriendsState } from '../../social/friendsService';
import type { MenuItem, MenuSource } from '../common';
import type { Theme } from '../look/appearance';
import type { View } from './viewRules';

export type AccountMode =
  | 'login' | 'register' | 'verify' | 'forgot' | 'reset' | 'password' | 'passwordCode' | 'email' | 'emailCode' | 'delete' | 'profile';
/** The modes whose completion the shell answers. */
export type AccountDone = 'login' | 'password' | 'email' | 'delete' | 'profile';
export type RailFocus = 'add' | 'requests';
/** Where a menu opens: the pointer event that asked for it, or its anchor's rectangle. */
export type MenuAnchor = MenuSource;

export type Account = ReturnType<typeof useAccountService>;
/** The friends state and every friend action, as the friends service hook gives them. */
export type Friends = FriendsState & FriendsService['actions'];

interface WithTexts {
  t: TextTable;
}

export interface TitleBarProps {
  close: string;
  minimize: string;
  maximize: string;
}

export interface WelcomeScreenProps extends WithTexts {
  lang: Lang;
  setLang: (lang: Lang) => void;
  account: Account;
  onGuest: () => void;
  onAccount: (mode: AccountMode) => void;
  onSignedIn: () => void;
}

export interface DmTab {
  id: string;
  name: string;
  unread: number;
}

export interface TopBarProps extends WithTexts {
  lang: Lang;
  setLang: (lang: Lang) => void;
  title: string;
  status: string;
  name: string;
  signedIn: boolean;
  avatar: string | null;
  onSettings: () => void;
  pending: number | null;
  onBell: () => void;
  onAccount: (mode: AccountMode) => void;
  onSignOut: () => void;
  onMenu: (anchor: MenuAnchor, items: readonly MenuItem[], title?: string) => void;
  /** The items of the menu open now, if any: the user chip shows itself open while they are its own. */
  openMenuItems?: readonly MenuItem[] | null;
  view: View;
  inRoom: boolean;
  dmTabs: readonly DmTab[];
  dmWith: string | null;
  onOpenDm: (friendId: string) => void;
  onCloseDm: (friendId: string) => void;
  onView: (view: View) => void;
  onFriends: () => void;
  onProfile: () => void;
}

export interface SidebarProps extends WithTexts {
  rooms: readonly SavedRoom[];
  activeCode: string | null;
  inRoom: boolean;
  busy: boolean;
  onSelect: (room: SavedRoom) => void;
  onRemove: (code: string) => void;
  onAdd: () => void;
  peers: readonly PeerRow[];
  onVolume: (identity: string, volume: number) => void;
  onPeerMenu: (anchor: MenuAnchor, peer: PeerRow) => void;
  onPeerDm: (peer: PeerRow) => void;
  onRoomMenu: (anchor: MenuAnchor, room: SavedRoom) => void;
  onSectionMenu: (anchor: MenuAnchor, section: string) => void;
  onReport: () => void;
}

export interface FriendsRailProps extends WithTexts {
  user: User | null;
  fr: Friends | null;
  focus: RailFocus | null;
  onFocusDone: () => void;
  onInviteFriend: ((friend: Friend) => void) | null;
  onRemoveFriend: (friend: Friend) => void;
  onOpen: (friend: Friend) => void;
  unread: ReadonlyMap<string, number>;
  onFriendMenu: (anchor: MenuAnchor, friend: Friend) => void;
  onSectionMenu: (anchor: MenuAnchor, section: string) => void;
  onJoinInvite: (invite: RoomInvite) => void;
  onToast: (text: string) => void;
  onProfile: () => void;
  onSignIn: () => void;
}

export interface DirectMessageViewProps extends WithTexts {
  me: string;
  friend: Friend;
  messages: readonly DecodedMessage[];
  onSend: (text: string) => Promise<unknown>;
  onInvite: (() => void) | null;
  share: DmShareView;
  friendSharing: boolean;
  onShareStart: (friend: Friend) => void;
  onShareWatch: (friend: Friend) => void;
  onShareStop: (friend: Friend) => void;
}

export interface RoomViewProps extends WithTexts {
  room: RoomSurface;
  max: number;
  onToast: (text: string) => void;
  onRoomChanged: () => void;
  friends: readonly Friend[] | null;
  onInviteFriend: (friend: Friend) => void;
  onPeerMenu: (anchor: MenuAnchor, peer: PeerRow) => void;
}

export interface HomeScreenProps extends WithTexts {
  name: string;
  setName: (name: string) => void;
  account: Account;
  onToast: (text: string) => void;
  busy: boolean;
  error: string | null;
  onJoin: (code: string | null, micOn: boolean, title?: string) => void;
  user: User | null;
  onAccount: (mode: AccountMode) => void;
  presetCode: string | null;
}

export interface SettingsDialogProps extends WithTexts {
  room: RoomSurface;
  autostart: ReturnType<typeof useAutostartSetting>;
  accent: string;
  setAccent: (id: string) => void;
  theme: Theme;
  setTheme: (theme: Theme) => void;
  bg: string;
  setBg: (id: string) => void;
  onClose: () => void;
  user: User | null;
  onAccount: (mode: AccountMode) => void;
  onSignOut: () => void;
  onReport: () => void;
}

export interface AccountDialogProps extends WithTexts {
  account: Account;
  mode: AccountMode;
  rooms: readonly SavedRoom[];
  onClose: () => void;
  onDone: (mode: string) => void;
}

export interface BugReportDialogProps extends WithTexts {
  context: string;
  onClose: () => void;
  onToast: (text: string) => void;
}
