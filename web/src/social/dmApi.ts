import { readReplyBody, replyError, type ApiClient } from '../api/apiClient';
import { readWireMessages, type WireMessage } from './dmMessages';
import type { PollReply } from './dmPoll';

/** What `send` learns of the message it stored. */
export interface SentMessage {
  id: string;
  from: string;
  to: string;
  ts: number;
}

export interface ShareToken {
  url: string;
  token: string;
}

const isText = (v: unknown): v is string => typeof v === 'string' && v.length > 0;

function readUnread(value: unknown): Map<string, number> {
  const unread = new Map<string, number>();
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return unread;
  for (const [peer, count] of Object.entries(value)) {
    if (typeof count === 'number' && Number.isFinite(count) && count >= 0) unread.set(peer, count);
  }
  return unread;
}

function readSent(value: unknown): SentMessage | null {
  if (typeof value !== 'object' || value === null) return null;
  const m = value as Record<string, unknown>;
  return isText(m.id) && isText(m.from) && isText(m.to) && typeof m.ts === 'number' && Number.isFinite(m.ts)
    ? { id: m.id, from: m.from, to: m.to, ts: m.ts }
    : null;
}

/** The direct-message calls of the service, each with the stored session as bearer. */
export function createDmApi(client: ApiClient) {
  const post = (path: string, body: unknown) => client.request(path, { body, session: true });
  return {
    async history(peerId: string): Promise<WireMessage[]> {
      const reply = await client.request(`/api/dm/history?with=${encodeURIComponent(peerId)}`, { session: true });
      return readWireMessages(reply.messages);
    },
    read: async (peerId: string): Promise<void> => void (await post('/api/dm/read', { with: peerId })),
    remove: async (peerId: string): Promise<void> => void (await post('/api/dm/delete', { with: peerId })),
    /** null when the service stored the message but its reply does not say what it stored. */
    async send(to: string, sealed: { body: string; iv: string }): Promise<SentMessage | null> {
      return readSent((await post('/api/dm/send', { to, ...sealed })).message);
    },
    async poll(since: number, signal: AbortSignal): Promise<PollReply> {
      const reply = await client.request(`/api/dm/poll?since=${since}`, { session: true, signal });
      const now = typeof reply.now === 'number' && Number.isFinite(reply.now) ? reply.now : since;
      return { now, messages: readWireMessages(reply.messages), unread: readUnread(reply.unread) };
    },
    /**
     * The share room's server and access token. A failed reply raises ApiError; no answer
     * raises the transport's own failure.
     */
    async requestShareToken(friendId: string): Promise<ShareToken> {
      const headers: Record<string, string> = { 'content-type': 'application/json' };
      const session = client.sessionToken();
      if (session) headers.authorization = `Bearer ${session}`;
      const res = await client.send('/api/dm/share/token', { method: 'POST', headers, body: JSON.stringify({ with: friendId }) });
      const body = await readReplyBody(res);
      if (!res.ok) throw replyError(res.status, body);
      if (!isText(body.url) || !isText(body.token)) throw replyError(res.status, {});
      return { url: body.url, token: body.token };
    },
  };
}

export type DmApi = ReturnType<typeof createDmApi>;
