import { createHash } from 'node:crypto';
import { RoomConfiguration } from '@livekit/protocol';
import { AccessToken } from 'livekit-server-sdk';
import type { Account } from '../accounts/accountStore.ts';
import { ROOM_API_KEY, ROOM_API_SECRET } from '../roomKeys.ts';

const TOKEN_TTL = '6h';

/** The share room of two users: the same name whichever of them asks. */
export function shareRoomName(a: string, b: string): string {
  const [first, second] = [a, b].sort();
  return `dm-${createHash('sha256').update(`${first}\n${second}`).digest('hex').slice(0, 32)}`;
}

/** A LiveKit access token to the share room of the account and its friend; the room holds the two alone. */
export function mintShareToken(account: Account, friendId: string): Promise<string> {
  const room = shareRoomName(account.id, friendId);
  const at = new AccessToken(ROOM_API_KEY, ROOM_API_SECRET, { identity: account.id, name: account.displayName, ttl: TOKEN_TTL });
  at.addGrant({ roomJoin: true, room, canSubscribe: true, canPublish: true, canPublishData: false });
  at.roomConfig = new RoomConfiguration({ name: room, maxParticipants: 2 });
  return at.toJwt();
}
