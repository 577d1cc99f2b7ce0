import { randomBytes } from 'node:crypto';
import { badRequest, base64, fail, jsonObject, ok, text, type Routes } from '../http.ts';
import { asRoomMember, isAdmin } from './memberCalls.ts';
import type { RoomInfoOf } from './roomRoutes.ts';
import type { RoomStore } from './roomStore.ts';

const MAX_CLIP_BYTES = 512 * 1024;
const MAX_CLIP_BASE64 = 4 * Math.ceil(MAX_CLIP_BYTES / 3);
const MAX_CLIPS = 12;

// An ID3 tag, or an MPEG audio frame sync.
function looksLikeMp3(data: Buffer): boolean {
  return data.subarray(0, 3).toString('latin1') === 'ID3' || (data.length >= 2 && data[0] === 0xff && (data[1]! & 0xe0) === 0xe0);
}

/** The room's own sound clips, uploaded by its owner and admins. */
export function registerRoomSfxRoutes(routes: Routes, store: RoomStore, infoOf: RoomInfoOf): void {
  const clipList = (room: Parameters<RoomInfoOf>[0]) => ({ sfx: infoOf(room).sfx });

  routes.set('GET /api/rooms/:room/sfx', (req) => {
    const room = store.get(req.params.room ?? '');
    return room ? ok(clipList(room)) : fail(404, 'not_found');
  });

  routes.set('GET /api/rooms/:room/sfx/:clip', (req) => {
    const clip = store.get(req.params.room ?? '')?.clips.find((c) => c.id === req.params.clip);
    return clip ? { status: 200, raw: { type: 'audio/mpeg', data: clip.data } } : fail(404, 'not_found');
  });

  routes.set('POST /api/rooms/:room/sfx', asRoomMember(store, ({ req, room, role }) => {
    if (!isAdmin(role)) return fail(403, 'forbidden');
    const body = jsonObject(req);
    const label = text(body?.label, 24);
    if (!label || typeof body?.data !== 'string') return badRequest();
    if (body.data.length > MAX_CLIP_BASE64) return fail(413, 'too_big');
    const data = base64(body.data, MAX_CLIP_BASE64);
    const bytes = data ? Buffer.from(data, 'base64') : null;
    if (!bytes || !looksLikeMp3(bytes)) return fail(415, 'bad_file');
    if (room.clips.length >= MAX_CLIPS) return fail(409, 'sfx_limit');
    room.clips.push({ id: randomBytes(6).toString('hex'), label, data: bytes });
    return ok(clipList(room));
  }));

  routes.set('POST /api/rooms/:room/sfx/delete', asRoomMember(store, ({ req, room, role }) => {
    if (!isAdmin(role)) return fail(403, 'forbidden');
    const id = jsonObject(req)?.id;
    if (typeof id !== 'string') return badRequest();
    room.clips = room.clips.filter((c) => c.id !== id);
    return ok(clipList(room));
  }));
}
