import { RoomEvent } from 'livekit-client';
import { publishScreenShare } from '../room/media/localMedia';
import { buildShareTiles } from '../room/peers/peerRows';

/** The LiveKit side of a friend share, apart from the room and its encryption. */
export const liveKitShareParts = { RoomEvent, publishScreenShare, buildShareTiles };
