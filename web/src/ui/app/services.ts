import type { AccountService } from '../../account/accountService';
import type { SavedRooms } from '../../account/savedRooms';
import type { ErrorReporter } from '../../api/errorReporter';
import type { KeyValueStore } from '../../api/storage';
import type { RoomHostDeps } from '../../room/roomHost';
import type { DirectMessages } from '../../social/directMessages';
import type { DmShare } from '../../social/dmShare';
import type { Friend } from '../../social/friendLists';
import type { FriendsService } from '../../social/friendsService';

/** Everything the shell drives: the page's real services, or fakes in tests. */
export interface ShellServices {
  account: AccountService;
  savedRooms: SavedRooms;
  roomDeps: () => RoomHostDeps;
  friends: FriendsService;
  directMessages: DirectMessages<Friend>;
  dmShare: DmShare;
  /** Where failures the user does not see are reported. */
  report: ErrorReporter['report'];
  /** Opens a text sealed for the signed-in account; null when it cannot. */
  openForUser(envelope: string): Promise<string | null>;
  copyText(text: string): Promise<void>;
  /** The one start ping of the page load. */
  ping: () => void;
  /** Local storage, where the shell keeps its choices. */
  storage: KeyValueStore;
  /** The webview's language tag, for the first start's language. */
  systemLanguage: string;
  isDesktop: boolean;
  document: Document;
  window: Window;
}
