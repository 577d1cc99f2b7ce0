import { keyHolder, sessionStore } from '../account/service';
import { apiClient } from '../api/service';
import { createKeyPair } from './keyPair';

// The page's one wiring of the key pair to the real service client, account key and key holder.
export const keyPair = createKeyPair({ client: apiClient, loadSyncKey: () => sessionStore.loadSyncKey(), keyHolder });
export const { ensureKeyPair, ownPrivateKey, openForUser } = keyPair;
