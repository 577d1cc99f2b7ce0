import { fail, type Reply, type Request } from '../http.ts';
import { roomTokenIdentity } from './roomTokens.ts';
import type { Role, Room, RoomStore } from './roomStore.ts';

export const CID = /^[a-z0-9-]{8,40}$/;
export const MESSAGE_ID = /^[0-9a-z-]{1,64}$/;

export interface MemberCall {
  req: Request;
  room: Room;
  identity: string;
  role: Role;
}

/** Room-scoped calls: the bearer must be a room token for this very room, of someone not banned. */
export function asRoomMember(store: RoomStore, handler: (call: MemberCall) => Reply | Promise<Reply>) {
  return async (req: Request): Promise<Reply> => {
    const room = store.get(req.params.room ?? '');
    if (!room) return fail(404, 'not_found');
    const identity = await roomTokenIdentity(req.headers.authorization, room.code);
    if (!identity) return fail(401, 'unauthorized');
    if (room.banned.includes(identity)) return fail(403, 'banned');
    return handler({ req, room, identity, role: store.roleOf(room, identity) });
  };
}

export const isAdmin = (role: Role): boolean => role !== 'member';

/** The owner acts on admins and members, an admin on members only, nobody on the owner. */
export function mayActOn(actor: Role, target: Role): boolean {
  return actor === 'owner' ? target !== 'owner' : actor === 'admin' && target === 'member';
}
