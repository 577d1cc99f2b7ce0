import { isDesktop } from '../api/isDesktop';
import { startPing } from '../api/ping';
import { browserStorage } from '../api/storage';
import { API_ORIGIN, APP_VERSION } from '../config';
import type { ShellServices } from '../ui/app/services';
import { beep, findClip, playClip, playJoinLeave, setRoomClips } from '../voice/soundEffects';
import { account, savedRooms, sessionStore } from './account';
import { clientId } from './api';
import { directMessages, dmShare } from './directMessages';
import { friendsService, openForUser } from './friends';
import { reporter } from './reporter';
import { pageRoomDeps } from './room';

/** The shell's services over the page's real ones. */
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
