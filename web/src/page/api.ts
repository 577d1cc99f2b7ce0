import { API_ORIGIN } from '../config';
import { ApiClient } from '../api/apiClient';
import { loadClientId } from '../api/clientId';
import { createRoomApi } from '../api/roomApi';
import { createSessionStore } from '../account/sessionStore';
import { browserStorage } from '../api/storage';

// The page's one wiring of the service client to the real fetch, storage and clock.
const local = browserStorage('localStorage');

/** Every read of the session goes through it, so that a session changed under the page is noticed. */
export const sessionStore = createSessionStore({ local, session: browserStorage('sessionStorage'), events: window });

export const apiClient = new ApiClient({
  base: API_ORIGIN,
  fetch: (input, init) => fetch(input, init),
  sessionToken: () => sessionStore.sessionToken() || null,
  sessionUser: () => sessionStore.loadSession()?.user.id ?? null,
  sessionRejected: (token) => sessionStore.rejected(token),
});

export const clientId = (): string => loadClientId(local);

export const roomApi = createRoomApi({ client: apiClient, clientId, now: () => performance.now() });
