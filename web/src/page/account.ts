import { apiClient, clientId, sessionStore } from './api';
import { browserStorage } from '../api/storage';
import { createAccountService, SESSION_LOST_EVENT } from '../account/accountService';
import { browserAvatarImages } from '../account/avatarImage';
import { createKeyHolder } from '../account/keyHolder';
import { createSavedRooms } from '../account/savedRooms';
import { readLang } from '../i18n';

// The page's one wiring of the account to the real storage, window and service client.
const local = browserStorage('localStorage');

export { sessionStore };
export const keyHolder = createKeyHolder();
export const savedRooms = createSavedRooms({ local, now: Date.now });

export const account = createAccountService({
  client: apiClient,
  sessions: sessionStore,
  keyHolder,
  local,
  clientId,
  lang: () => readLang(local, navigator.language),
  sessionLost: () => window.dispatchEvent(new Event(SESSION_LOST_EVENT)),
  avatars: browserAvatarImages,
});
