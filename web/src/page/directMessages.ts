import { apiClient } from './api';
import { loadRoomChunk } from './room';
import { DirectMessages } from '../social/directMessages';
import { createDmApi } from '../social/dmApi';
import { DmShare } from '../social/dmShare';
import type { Friend } from '../social/friendLists';
import { pairKey, pairSecret } from '../social/keyPair';
import { friendsService, ownPrivateKey } from './friends';

// The page's one wiring of direct messages and the friend screen share to the real service,
// key pair, clock and the room chunk, loaded with the first share.
const dmApi = createDmApi(apiClient);

export const directMessages = new DirectMessages<Friend>({
  api: dmApi,
  ownPrivateKey,
  pairKey,
  now: () => Date.now(),
  setTimeout: (run, ms) => window.setTimeout(run, ms),
  refreshFriends: async () => {
    await friendsService.actions.refresh();
    return friendsService.state().friends;
  },
});

export const dmShare = new DmShare({
  requestShareToken: (friendId) => dmApi.requestShareToken(friendId),
  ownPrivateKey,
  pairSecret,
  loadKit: async () => (await loadRoomChunk()).shareKit,
});
