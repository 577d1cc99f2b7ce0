import type { SessionUsers } from '../accounts/index.ts';
import { badRequest, fail, jsonObject, ok, text, type Reply, type Request, type Routes } from '../http.ts';
import { asRoomMember, CID, isAdmin, mayActOn, type MemberCall } from './memberCalls.ts';
import { mintRoomToken } from './roomTokens.ts';
import type { Room, RoomStore } from './roomStore.ts';
import type { ShareSettings } from './shareSize.ts';

const PROOF = /^[0-9a-f]{64}$/;
const DEFAULT_TITLE = 'Game room';
const AUDIO = { bitrate: 64_000 };

function roomInfo(store: RoomStore, room: Room, origin: string) {
  return {
    persistent: room.persistent,
    persistentUntil: room.persistentUntil,
    max: store.maxOf(room),
    motd: room.motd,
    audio: AUDIO,
    sfx: room.clips.map((c) => ({ id: c.id, label: c.label, url: `${origin}/api/rooms/${room.code}/sfx/${c.id}` })),
  };
}

export type RoomInfoOf = (room: Room) => ReturnType<typeof roomInfo>;

// A guest sends null; anything but null or a token is malformed.
const validSession = (session: unknown) => session === undefined || session === null || typeof session === 'string';

export function registerRoomAdminRoutes(routes: Routes, store: RoomStore, origin: () => string, users: SessionUsers, share: ShareSettings): RoomInfoOf {
  const infoOf: RoomInfoOf = (room) => roomInfo(store, room, origin());
  const member = (handler: (call: MemberCall, body: Record<string, unknown>) => Reply) =>
    asRoomMember(store, (call) => {
      const body = jsonObject(call.req);
      return body ? handler(call, body) : badRequest();
    });
  // The target of kick, moderate and ban: someone who was admitted, whom the caller may act on.
  const target = (call: MemberCall, identity: unknown): Reply | string => {
    if (typeof identity !== 'string' || !call.room.members.has(identity)) return fail(404, 'not_found');
    return mayActOn(call.role, store.roleOf(call.room, identity)) ? identity : fail(403, 'forbidden');
  };

  routes.set('POST /api/rooms', (req: Request) => {
    const body = jsonObject(req);
    if (!body || typeof body.proof !== 'string' || !PROOF.test(body.proof) || typeof body.cid !== 'string' || !CID.test(body.cid) || !validSession(body.session)) {
      return badRequest();
    }
    const title = text(body.title, 64) ?? DEFAULT_TITLE;
    return ok({ code: store.create(title, body.proof, body.cid).code });
  });

  routes.set('POST /api/token', async (req: Request) => {
    const body = jsonObject(req);
    if (!body || typeof body.room !== 'string' || typeof body.proof !== 'string' || typeof body.cid !== 'string' || !CID.test(body.cid) || !validSession(body.session)) {
      return badRequest();
    }
    const room = store.get(body.room);
    if (!room) return fail(404, 'not_found');
    if (body.proof !== room.proof) return fail(403, 'bad_secret');
    const identity = body.cid;
    if (room.banned.includes(identity)) return fail(403, 'banned');
    const max = store.maxOf(room);
    const others = [...room.present].filter((p) => p !== identity).length;
    if (max > 0 && others >= max) return fail(403, 'full');
    // A session the service no longer knows joins as a guest rather than not at all.
    const member = { identity, cid: body.cid, name: text(body.name, 32) ?? 'Guest', ...users.userOf(body.session) };
    room.members.set(identity, member);
    return ok({
      url: origin().replace(/^http/, 'ws'),
      token: await mintRoomToken(store, room, member),
      role: store.roleOf(room, identity),
      title: room.title,
      ...infoOf(room),
      share,
    });
  });

  routes.set('GET /api/rooms/:room', asRoomMember(store, ({ room, role }) =>
    // The ban list is for those who may lift a ban.
    ok({ ...infoOf(room), ...(isAdmin(role) ? { banned: room.banned } : {}) })));

  routes.set('POST /api/rooms/:room/rename', member((call, body) => {
    if (!isAdmin(call.role)) return fail(403, 'forbidden');
    const title = text(body.title, 64);
    if (!title) return badRequest();
    store.setTitle(call.room, title);
    return ok();
  }));

  routes.set('POST /api/rooms/:room/kick', member((call, body) => {
    const who = target(call, body.identity);
    if (typeof who !== 'string') return who;
    store.remove(call.room, who);
    return ok();
  }));

  routes.set('POST /api/rooms/:room/moderate', member((call, body) => {
    const what = body.what;
    if (what !== 'mute' && what !== 'unmute' && what !== 'chatoff' && what !== 'chaton') return badRequest();
    const who = target(call, body.identity);
    if (typeof who !== 'string') return who;
    store.moderate(call.room, who, what);
    return ok();
  }));

  routes.set('POST /api/rooms/:room/admins', member((call, body) => {
    if (typeof body.cid !== 'string' || !CID.test(body.cid) || typeof body.admin !== 'boolean') return badRequest();
    const targetRole = store.roleOf(call.room, body.cid);
    // An admin may raise a member; only the owner takes the role away.
    const allowed = body.admin ? mayActOn(call.role, targetRole) : call.role === 'owner' && targetRole !== 'owner';
    if (!allowed) return fail(403, 'forbidden');
    store.setAdmin(call.room, body.cid, body.admin);
    return ok();
  }));

  routes.set('POST /api/rooms/:room/persist', member((call, body) => {
    if (call.role !== 'owner') return fail(403, 'forbidden');
    if (typeof body.on !== 'boolean') return badRequest();
    store.setPersistent(call.room, body.on);
    return ok(infoOf(call.room));
  }));

  routes.set('POST /api/rooms/:room/motd', member((call, body) => {
    if (!isAdmin(call.role)) return fail(403, 'forbidden');
    if (!call.room.persistent) return fail(409, 'persistent_required');
    if (typeof body.text !== 'string' || body.text.length > 500) return badRequest();
    call.room.motd = body.text.trim();
    return ok({ motd: call.room.motd });
  }));

  routes.set('POST /api/rooms/:room/ban', member((call, body) => {
    if (!isAdmin(call.role)) return fail(403, 'forbidden');
    if (!call.room.persistent) return fail(409, 'persistent_required');
    const who = target(call, body.identity);
    if (typeof who !== 'string') return who;
    store.ban(call.room, who);
    return ok({ banned: call.room.banned });
  }));

  routes.set('POST /api/rooms/:room/unban', member((call, body) => {
    if (!isAdmin(call.role)) return fail(403, 'forbidden');
    if (typeof body.id !== 'string') return badRequest();
    store.unban(call.room, body.id);
    return ok({ banned: call.room.banned });
  }));

  return infoOf;
}
