import { TokenVerifier } from 'livekit-server-sdk';
import { ROOM_API_KEY, ROOM_API_SECRET } from '../roomKeys.ts';
import { fail, ok, type Result } from './result.ts';

/** What a verified join token lets its holder do in one room. */
export interface RoomClaims {
  room: string;
  identity: string;
  name: string;
  metadata: string;
  attributes: Record<string, string>;
  canPublish: boolean;
  canSubscribe: boolean;
  canPublishData: boolean;
  canUpdateMetadata: boolean;
  hidden: boolean;
}

export interface TokenRefusal {
  /** HTTP status the client reads: 401 for a bad or expired token, 403 for one without a room grant. */
  status: 401 | 403;
  message: string;
}

const verifier = new TokenVerifier(ROOM_API_KEY, ROOM_API_SECRET);

export async function verifyJoinToken(token: string | null): Promise<Result<RoomClaims, TokenRefusal>> {
  if (!token) return fail({ status: 401, message: 'missing access token' });
  let claims;
  try {
    claims = await verifier.verify(token);
  } catch (e) {
    return fail({ status: 401, message: `invalid token: ${e instanceof Error ? e.message : String(e)}` });
  }
  const grant = claims.video ?? {};
  if (!grant.roomJoin || !grant.room) return fail({ status: 403, message: 'token has no room join grant' });
  if (!claims.sub) return fail({ status: 401, message: 'token has no identity' });
  return ok({
    room: grant.room,
    identity: claims.sub,
    name: claims.name ?? '',
    metadata: claims.metadata ?? '',
    attributes: { ...(claims.attributes ?? {}) },
    // LiveKit's defaults: a grant left out allows the action, except updating one's own metadata.
    canPublish: grant.canPublish ?? true,
    canSubscribe: grant.canSubscribe ?? true,
    canPublishData: grant.canPublishData ?? true,
    canUpdateMetadata: grant.canUpdateOwnMetadata ?? false,
    hidden: grant.hidden ?? false,
  });
}
