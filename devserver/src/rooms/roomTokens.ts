import { RoomConfiguration } from '@livekit/protocol';
import { AccessToken, TokenVerifier } from 'livekit-server-sdk';
import { ROOM_API_KEY, ROOM_API_SECRET } from '../roomKeys.ts';
import type { Member, Room, RoomStore } from './roomStore.ts';

const TOKEN_TTL = '6h';
const verifier = new TokenVerifier(ROOM_API_KEY, ROOM_API_SECRET);

/** The LiveKit access token, which also admits its holder to the room's service calls. */
export function mintRoomToken(store: RoomStore, room: Room, member: Member): Promise<string> {
  const at = new AccessToken(ROOM_API_KEY, ROOM_API_SECRET, {
    identity: member.identity,
    name: member.name,
    metadata: store.participantMetadata(room, member),
    ttl: TOKEN_TTL,
  });
  at.addGrant({
    roomJoin: true,
    room: room.code,
    canSubscribe: true,
    canPublish: !room.muted.has(member.identity),
    canPublishData: !room.chatOff.has(member.identity),
  });
  at.roomConfig = new RoomConfiguration({
    name: room.code,
    metadata: store.roomMetadata(room),
    maxParticipants: store.maxOf(room),
  });
  return at.toJwt();
}

/** The identity a room token was minted for, or null when it is forged, expired or for another room. */
export async function roomTokenIdentity(authorization: string | undefined, code: string): Promise<string | null> {
  const token = authorization?.match(/^Bearer (\S+)$/)?.[1];
  if (!token) return null;
  try {
    const claims = await verifier.verify(token);
    return claims.video?.room === code && typeof claims.sub === 'string' ? claims.sub : null;
  } catch {
    return null;
  }
}
