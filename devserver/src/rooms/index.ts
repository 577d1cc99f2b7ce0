import type { SessionUsers } from '../accounts/index.ts';
import type { Routes } from '../http.ts';
import { registerChatRoutes } from './chatRoutes.ts';
import { registerRoomAdminRoutes } from './roomRoutes.ts';
import { RoomStore } from './roomStore.ts';
import { DEFAULT_SHARE, type ShareSettings } from './shareSize.ts';
import { registerRoomSfxRoutes } from './sfxRoutes.ts';

/**
 * Rooms: creation, tokens, administration, stored chat and the rooms' own clips.
 * `origin` is this service's own http origin; its LiveKit-protocol endpoint shares it.
 * `users` names the account behind a request's `session`; `share` is what token replies hand out.
 */
export function registerRoomRoutes(routes: Routes, origin: () => string, users: SessionUsers, share: ShareSettings = DEFAULT_SHARE): RoomStore {
  const store = new RoomStore();
  const infoOf = registerRoomAdminRoutes(routes, store, origin, users, share);
  registerChatRoutes(routes, store);
  registerRoomSfxRoutes(routes, store, infoOf);
  return store;
}
