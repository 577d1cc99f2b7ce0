import type { Reply, Request } from '../server.ts';
import { roomTokenIdentity } from './roomTokens.ts';
import type { Role, Room, RoomStore } from './roomStore.ts';

export const ok = (json: unknown = {}): Reply => ({ status: 200, json });
export const fail = (status: number, error: string): Reply => ({ status, json: { error } });
export const badRequest = (): Reply => fail(400, 'bad_request');

/** The request's JSON object body, or null for anything else. */
export function jsonObject(req: Request): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(req.body.toString('utf8'));
    return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/** A trimmed text of 1 to max characters, or null. */
export function text(value: unknown, max: number): string | null {
  if (typeof value !== 'string') return null;
  const t = value.trim();
  return t && t.length <= max ? t : null;
}

export const CID = /^[a-z0-9-]{8,40}$/;
export const MESSAGE_ID = /^[0-9a-z-]{1,64}$/;
const BASE64 = /^[A-Za-z0-9+/]*={0,2}$/;

export function base64(value: unknown, maxChars: number): string | null {
  return typeof value === 'string' && value.length > 0 && value.length <= maxChars && value.length % 4 === 0 && BASE64.test(value)
    ? value
    : null;
}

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
