import { ApiError } from './apiError';
import { BACKGROUND_DEADLINE_MS, readReplyBody, replyError, type ApiClient } from './apiClient';

export interface SfxClip {
  id: string;
  label: string;
  url: string;
}

export interface ShareSettings {
  width: number;
  height: number;
  fps: number;
  bitrate: number;
  audio: boolean;
}

export interface RoomInfo {
  persistent: boolean;
  /** As the service gives it; shown as a date. */
  persistentUntil: number | string | null;
  /** 0 means no size limit. */
  max: number;
  motd: string;
  audio: { bitrate?: number };
  sfx: SfxClip[];
  banned: string[];
}

export interface TokenReply extends Omit<RoomInfo, 'banned'> {
  /** The LiveKit server to connect to. */
  url: string;
  token: string;
  role: string;
  title: string;
  share: ShareSettings;
}

export interface StoredChatEntry {
  id: string;
  /** "text" for a chat line; anything else is a stored file. */
  kind: string;
  /** Base64 of the sealed chat message, or of the sealed file header. */
  payload: string;
  from: string;
  fromId: string;
  ts: number;
}

export interface StoredChatLine {
  id: string;
  ts: number;
  /** Base64 of the sealed chat message. */
  body: string;
  name: string;
}

export interface FeedbackFields {
  message: string;
  version: string;
  platform: string;
  context: string;
}

export type ModerationAction = 'mute' | 'unmute' | 'chatoff' | 'chaton';

/**
 * One path segment of `value`. The URL parser takes "." and ".." (encoded or not) for steps
 * through the path, and an empty one names the parent: such an id names no room or file.
 */
export function pathSegment(value: string): string {
  if (value === '' || value === '.' || value === '..') throw new ApiError('not_found', 0);
  return encodeURIComponent(value);
}

export interface RoomApiDeps {
  client: ApiClient;
  clientId: () => string;
  /** A monotonic clock in milliseconds, for the round trip. */
  now: () => number;
}

/**
 * The room endpoints. Room codes and file ids go into paths as one encoded segment each: an id
 * from a peer or the service ("../health") can name no other endpoint.
 */
export function createRoomApi({ client, clientId, now }: RoomApiDeps) {
  const rooms = (room: string) => `/api/rooms/${pathSegment(room)}`;
  const file = (room: string, fileId: string) => `${rooms(room)}/chat/file/${pathSegment(fileId)}`;
  const post = async <T extends object = Record<string, never>>(path: string, token: string, body: unknown) =>
    client.request<T>(path, { token, body });
  const whoAmI = () => ({ cid: clientId(), session: client.sessionToken() });

  return {
    // A join waits on these two under its cover: one that never answers fails the join as a refused
    // one does, and one the person gives up (`signal`) ends at once.
    createRoom: (title: string, proof: string, signal?: AbortSignal) =>
      client.request<{ code: string }>('/api/rooms', { body: { title, proof, ...whoAmI() }, deadlineMs: BACKGROUND_DEADLINE_MS, ...(signal ? { signal } : {}) }),

    token: (room: string, proof: string, name: string, title?: string, signal?: AbortSignal) =>
      client.request<TokenReply>('/api/token', {
        body: { room, proof, name, ...(title === undefined ? {} : { title }), ...whoAmI() },
        deadlineMs: BACKGROUND_DEADLINE_MS,
        ...(signal ? { signal } : {}),
      }),

    rename: (room: string, token: string, title: string) => post(`${rooms(room)}/rename`, token, { title }),
    kick: (room: string, token: string, identity: string) => post(`${rooms(room)}/kick`, token, { identity }),
    moderate: (room: string, token: string, identity: string, what: ModerationAction) =>
      post(`${rooms(room)}/moderate`, token, { identity, what }),
    setAdmin: (room: string, token: string, cid: string, admin: boolean) =>
      post(`${rooms(room)}/admins`, token, { cid, admin }),
    persist: (room: string, token: string, on: boolean) => post<RoomInfo>(`${rooms(room)}/persist`, token, { on }),
    setMotd: (room: string, token: string, text: string) =>
      post<Pick<RoomInfo, 'motd'>>(`${rooms(room)}/motd`, token, { text }),
    ban: (room: string, token: string, identity: string) =>
      post<Pick<RoomInfo, 'banned'>>(`${rooms(room)}/ban`, token, { identity }),
    unban: (room: string, token: string, id: string) =>
      post<Pick<RoomInfo, 'banned'>>(`${rooms(room)}/unban`, token, { id }),
    roomAdminInfo: async (room: string, token: string) => client.request<RoomInfo>(rooms(room), { token }),

    feedback: (fields: FeedbackFields) => client.request('/api/feedback', { body: fields, session: true }),

    chatHistory: async (room: string, token: string) =>
      client.request<{ messages: StoredChatEntry[] }>(`${rooms(room)}/chat`, { token, deadlineMs: BACKGROUND_DEADLINE_MS }),
    chatStore: async (room: string, token: string, message: StoredChatLine) =>
      client.request(`${rooms(room)}/chat`, { token, body: message, deadlineMs: BACKGROUND_DEADLINE_MS }),

    /** Stores a sealed file frame; `meta` is the base64 of its sealed header. */
    async chatUpload(room: string, token: string, fileId: string, meta: string, name: string, bytes: Uint8Array<ArrayBuffer>) {
      const query = `?meta=${encodeURIComponent(meta)}&name=${encodeURIComponent(name)}`;
      const res = await client.send(`${file(room, fileId)}${query}`, {
        method: 'POST',
        headers: { authorization: `Bearer ${token}`, 'content-type': 'application/octet-stream' },
        body: bytes,
      });
      if (!res.ok) throw replyError(res.status, await readReplyBody(res).catch(() => ({})));
    },

    /** The sealed file frame as stored; any failed status is "not_found". */
    async chatDownload(room: string, token: string, fileId: string): Promise<Uint8Array<ArrayBuffer>> {
      const res = await client.send(file(room, fileId), {
        headers: { authorization: `Bearer ${token}` },
      });
      if (!res.ok) throw new ApiError('not_found', res.status);
      return new Uint8Array(await res.arrayBuffer());
    },

    roomSfx: async (room: string) => client.request<{ sfx: SfxClip[] }>(`${rooms(room)}/sfx`, { deadlineMs: BACKGROUND_DEADLINE_MS }),
    /** `data` is the base64 text of an MP3 file. */
    uploadSfx: (room: string, token: string, label: string, data: string) =>
      post<{ sfx: SfxClip[] }>(`${rooms(room)}/sfx`, token, { label, data }),
    deleteSfx: (room: string, token: string, id: string) =>
      post<{ sfx: SfxClip[] }>(`${rooms(room)}/sfx/delete`, token, { id }),

    /** The round trip of GET /health in whole milliseconds. */
    async ping(): Promise<number> {
      const start = now();
      await client.request('/health', { deadlineMs: BACKGROUND_DEADLINE_MS });
      return Math.round(now() - start);
    },
  };
}

export type RoomApi = ReturnType<typeof createRoomApi>;
