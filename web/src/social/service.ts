import { keyHolder, sessionStore } from '../account/service';
import { apiClient } from '../api/service';
import { createFriendsService } from './friendsService';
import { createKeyPair, sealForUser } from './keyPair';

// The page's one wiring of the key pair and the friends service to the real service client,
// account key and key holder.
export const keyPair = createKeyPair({ client: apiClient, loadSyncKey: () => sessionStore.loadSyncKey(), keyHolder });
export const { ensureKeyPair, ownPrivateKey, openForUser } = keyPair;

export const friendsService = createFriendsService({ client: apiClient, keyHolder, ensureKeyPair, sealForUser, openForUser });
