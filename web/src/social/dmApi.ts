import { BACKGROUND_DEADLINE_MS, replyError, type ApiClient } from '../api/apiClient';
import { readMessageHead, readWireMessages, type WireMessage } from './dmMessages';
import type { PollReply } from './dmPoll';

/** What `send` learns of the message it stored. */
export type SentMessage = Pick<WireMessage, 'id' | 'from' | 'to' | 'ts'>;

export interface ShareToken {
  url: string;
  token: string;
}

const as = (asUser: string | undefined) => (asUser === undefined ? {} : { asUser });

function readUnread(value: unknown): Map<string, number> {
  const unread = new Map<string, number>();
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return unread;
  for (const [peer, count] of Object.entries(value)) {
    if (typeof count === 'number' && Number.isFinite(count) && count >= 0) unread.set(peer, count);
  }
  return unread;
}

/**
 * The direct-message calls of the service, each with the stored session as bearer. A call given
 * `asUser` is sent only while the stored session is that user's.
 */
export function createDmApi(client: ApiClient) {
  const post = (path: string, body: unknown, asUser?: string) => client.request(path, { body, session: true, ...as(asUser) });
  return {
    async history(peerId: string, asUser?: string): Promise<WireMessage[]> {
      const reply = await client.request(`/api/dm/history?with=${encodeURIComponent(peerId)}`, { session: true, ...as(asUser) });
      return readWireMessages(reply.messages);
    },
    read: async (peerId: string, asUser?: string): Promise<void> =>
      void (await client.request('/api/dm/read', { body: { with: peerId }, session: true, deadlineMs: BACKGROUND_DEADLINE_MS, ...as(asUser) })),
    remove: async (peerId: string, asUser?: string): Promise<void> => void (await post('/api/dm/delete', { with: peerId }, asUser)),
    /** null when the service stored the message but its reply does not say what it stored. */
    async send(to: string, sealed: { body: string; iv: string }, asUser?: string): Promise<SentMessage | null> {
      return readMessageHead((await post('/api/dm/send', { to, ...sealed }, asUser)).message);
    },
    async poll(since: number, signal: AbortSignal, asUser?: string): Promise<PollReply> {
      const reply = await client.request(`/api/dm/poll?since=${since}`, { session: true, signal, ...as(asUser) });
      const now = typeof reply.now === 'number' && Number.isFinite(reply.now) ? reply.now : since;
      return { now, messages: readWireMessages(reply.messages), unread: readUnread(reply.unread) };
    },
    /**
     * The share room's server and access token. A failed reply raises ApiError; no answer
     * raises the transport's own failure.
     */
    async requestShareToken(friendId: string): Promise<ShareToken> {
      const body = await client.request('/api/dm/share/token', { body: { with: friendId }, session: true, transportErrors: true });
      if (typeof body.url !== 'string' || !body.url || typeof body.token !== 'string' || !body.token) throw replyError(200, {});
      return { url: body.url, token: body.token };
    },
  };
}

export type DmApi = ReturnType<typeof createDmApi>;
