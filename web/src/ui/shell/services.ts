import type { AccountService } from '../../account/accountService';
import type { SavedRooms } from '../../account/savedRooms';
import { account, savedRooms, sessionStore } from '../../account/service';
import type { ErrorReporter } from '../../api/errorReporter';
import { isDesktop } from '../../api/isDesktop';
import { startPing } from '../../api/ping';
import { reporter } from '../../api/reporter';
import { clientId } from '../../api/service';
import { browserStorage, type KeyValueStore } from '../../api/storage';
import { API_ORIGIN, APP_VERSION } from '../../config';
import { pageRoomDeps } from '../../room/pageRoom';
import type { RoomHostDeps } from '../../room/roomHost';
import type { DirectMessages } from '../../social/directMessages';
import { directMessages, dmShare } from '../../social/dmService';
import type { DmShare } from '../../social/dmShare';
import type { Friend } from '../../social/friendLists';
import type { FriendsService } from '../../social/friendsService';
import { friendsService, openForUser } from '../../social/service';
import { beep, findClip, playClip, playJoinLeave, setRoomClips } from '../../voice/soundEffects';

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

export function pageServices(): ShellServices {
  return {
    account,
    savedRooms,
    roomDeps: () => pageRoomDeps({ report: reporter.report, sounds: { setRoomClips, playJoinLeave, beep, findClip, playClip } }),
    friends: friendsService,
    directMessages,
    dmShare,
    report: reporter.report,
    openForUser,
    // Async, so that a page without a clipboard fails as a rejection, not a throw.
    copyText: async (text) => navigator.clipboard.writeText(text),
    ping: () =>
      startPing({
        fetch: (input, init) => fetch(input, init),
        origin: API_ORIGIN,
        clientId,
        version: APP_VERSION,
        sessionToken: () => sessionStore.sessionToken(),
        webview: navigator,
      }),
    storage: browserStorage('localStorage'),
    systemLanguage: navigator.language,
    isDesktop,
    document,
    window,
  };
}
