import { keyHolder, sessionStore } from './account';
import { apiClient } from './api';
import { createFriendsService } from '../social/friendsService';
import { createKeyPair, sealForUser } from '../social/keyPair';

// The page's one wiring of the key pair and the friends service to the real service client,
// account key and key holder.
export const keyPair = createKeyPair({ client: apiClient, loadSyncKey: () => sessionStore.loadSyncKey(), keyHolder });
export const { ensureKeyPair, ownPrivateKey, openForUser } = keyPair;

export const friendsService = createFriendsService({ client: apiClient, keyHolder, ensureKeyPair, sealForUser, openForUser });
