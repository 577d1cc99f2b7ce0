import type { AccountStore } from '../accounts/accountStore.ts';
import { signedInRoutes } from '../accounts/signedIn.ts';
import type { FriendGraph } from '../friends/index.ts';
import { badRequest, base64, fail, ok, type Routes } from '../http.ts';
import { DmStore, type StoredMessage } from './dmStore.ts';
import { mintShareToken } from './shareToken.ts';

/** How long a poll waits for a message before it answers empty. */
export const DM_POLL_MS = 25_000;
// Base64 of the 12-byte vector, and of a sealed text of up to about 12 KiB.
const IV_CHARS = 16;
const MAX_BODY_CHARS = 16_384;
const SINCE = /^\d{1,16}$/;
// A poll from far back gets the oldest ones first; its `now` then stops at the last one given.
const MAX_POLL_MESSAGES = 500;

const peerIn = (body: Record<string, unknown>): string | null => (typeof body.with === 'string' && body.with ? body.with : null);

/**
 * Direct messages between friends, kept sealed as the clients sent them, with a long poll, and
 * the token of the screen-share room of two friends. `pollMs` is how long a poll waits.
 */
export function registerDmRoutes(
  routes: Routes,
  deps: { accounts: AccountStore; friends: FriendGraph; origin: () => string },
  pollMs = DM_POLL_MS,
): DmStore {
  const store = new DmStore(deps.accounts.now);
  const signedIn = signedInRoutes(routes, deps.accounts);
  const pollReply = (user: string, found: StoredMessage[]) => {
    const messages = found.slice(0, MAX_POLL_MESSAGES);
    const now = messages.length < found.length ? messages.at(-1)!.ts : store.now();
    return ok({ now, messages, unread: store.unread(user) });
  };

  signedIn('POST /api/dm/send', ({ account, body }) => {
    const iv = base64(body.iv, IV_CHARS);
    const sealed = base64(body.body, MAX_BODY_CHARS);
    if (typeof body.to !== 'string' || !iv || iv.length !== IV_CHARS || !sealed) return badRequest();
    if (!deps.friends.areFriends(account.id, body.to)) return fail(403, 'not_friends');
    const { id, from, to, ts } = store.send(account.id, body.to, iv, sealed);
    return ok({ message: { id, from, to, ts } });
  });

  signedIn('GET /api/dm/history', ({ account, req }) => {
    const peer = req.query.get('with');
    return peer ? ok({ messages: store.history(account.id, peer) }) : badRequest();
  });

  signedIn('POST /api/dm/read', ({ account, body }) => {
    const peer = peerIn(body);
    if (!peer) return badRequest();
    store.markRead(account.id, peer);
    return ok({ ok: true });
  });

  signedIn('POST /api/dm/delete', ({ account, body }) => {
    const peer = peerIn(body);
    if (!peer) return badRequest();
    store.remove(account.id, peer);
    return ok({ ok: true });
  });

  signedIn('GET /api/dm/poll', async ({ account, req }) => {
    const text = req.query.get('since') ?? '';
    if (!SINCE.test(text)) return badRequest();
    const since = Number(text);
    const waiting = store.since(account.id, since);
    if (waiting.length) return pollReply(account.id, waiting);
    await store.wait(account.id, pollMs);
    return pollReply(account.id, store.since(account.id, since));
  });

  signedIn('POST /api/dm/share/token', async ({ account, body }) => {
    const peer = peerIn(body);
    if (!peer) return badRequest();
    if (!deps.friends.areFriends(account.id, peer)) return fail(403, 'not_friends');
    return ok({ url: deps.origin().replace(/^http/, 'ws'), token: await mintShareToken(account, peer) });
  });

  return store;
}
