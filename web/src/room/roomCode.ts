import { Room } from 'livekit-client';
import type { ShareKit } from '../social/dmShare';
import { shareRoomCode } from '../social/shareRoomCode';
import { liveEncryption } from './liveRoom';

// The code of rooms, loaded with the first join or share (or once the page is idle): LiveKit, the
// controller, the encryption worker and the voice processing.
export { liveRoomDeps } from './liveRoom';
export { RoomController } from './roomController';

export const shareKit: ShareKit = { ...shareRoomCode, createRoom: (options) => new Room(options), e2ee: liveEncryption };
