import { badRequest, base64, fail, jsonObject, ok, text, type Routes } from '../http.ts';
import { asRoomMember, MESSAGE_ID } from './memberCalls.ts';
import type { RoomStore } from './roomStore.ts';

// A sealed chat message is small; a sealed file frame is the 25 MiB send limit plus its header.
const MAX_LINE_BASE64 = 64 * 1024;
const MAX_META_BASE64 = 16 * 1024;
const MAX_FRAME_BYTES = 26_218_496 + 64 * 1024;
// Vector and tag around at least the 4-byte header length.
const MIN_FRAME_BYTES = 12 + 4 + 16;

/** Stored chat and files: kept exactly as the clients sealed them, never opened here. */
export function registerChatRoutes(routes: Routes, store: RoomStore): void {
  routes.set('GET /api/rooms/:room/chat', asRoomMember(store, ({ room }) => ok({ messages: room.chat })));

  routes.set('POST /api/rooms/:room/chat', asRoomMember(store, ({ req, room, identity }) => {
    if (room.chatOff.has(identity)) return fail(403, 'forbidden');
    const body = jsonObject(req);
    const payload = base64(body?.body, MAX_LINE_BASE64);
    if (!body || typeof body.id !== 'string' || !MESSAGE_ID.test(body.id) || !Number.isFinite(body.ts) || !payload) {
      return badRequest();
    }
    // A repeated id is the same line sent again; the first copy stays.
    if (!room.chat.some((l) => l.id === body.id)) {
      store.addChat(room, { id: body.id, kind: 'text', payload, from: text(body.name, 64) ?? '?', fromId: identity, ts: body.ts as number });
    }
    return ok();
  }));

  routes.set('POST /api/rooms/:room/chat/file/:fileId', asRoomMember(store, ({ req, room, identity }) => {
    if (room.chatOff.has(identity)) return fail(403, 'forbidden');
    const id = req.params.fileId!;
    const meta = base64(req.query.get('meta'), MAX_META_BASE64);
    if (!MESSAGE_ID.test(id) || !meta || req.body.length < MIN_FRAME_BYTES) return badRequest();
    if (req.body.length > MAX_FRAME_BYTES) return fail(413, 'too_big');
    // Nobody may replace a file another participant already stored.
    if (room.files.has(id) || room.chat.some((l) => l.id === id)) return fail(409, 'exists');
    const line = { id, kind: 'file' as const, payload: meta, from: text(req.query.get('name'), 64) ?? '?', fromId: identity, ts: Date.now() };
    store.addChat(room, line, Buffer.from(req.body));
    return ok();
  }));

  routes.set('GET /api/rooms/:room/chat/file/:fileId', asRoomMember(store, ({ req, room }) => {
    const frame = room.files.get(req.params.fileId!);
    return frame ? { status: 200, raw: { type: 'application/octet-stream', data: frame } } : fail(404, 'not_found');
  }));
}
