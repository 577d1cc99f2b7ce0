import { Room } from 'livekit-client';
import type { ShareKit } from '../social/dmShare';
import { liveKitShareParts } from '../social/liveKitShareParts';
import { liveEncryption } from './liveRoom';

// The room chunk, loaded with the first join or share (or once the page is idle): LiveKit, the
// controller, the encryption worker and the voice processing.
export { liveRoomDeps } from './liveRoom';
export { RoomController } from '../room/roomController';

export const shareKit: ShareKit = { ...liveKitShareParts, createRoom: (options) => new Room(options), e2ee: liveEncryption };
