import { API_ORIGIN } from '../config';
import { ApiClient } from '../api/apiClient';
import { loadClientId } from '../api/clientId';
import { createRoomApi } from '../api/roomApi';
import { readStoredSession } from '../account/sessionRecord';
import { storedSessionToken } from '../account/sessionToken';
import { browserStorage } from '../api/storage';

// The page's one wiring of the service client to the real fetch, storage and clock.
const local = browserStorage('localStorage');
const session = browserStorage('sessionStorage');

export const apiClient = new ApiClient({
  base: API_ORIGIN,
  fetch: (input, init) => fetch(input, init),
  sessionToken: () => storedSessionToken(local, session),
  sessionUser: () => readStoredSession(local, session)?.user.id ?? null,
});

export const clientId = (): string => loadClientId(local);

export const roomApi = createRoomApi({ client: apiClient, clientId, now: () => performance.now() });
