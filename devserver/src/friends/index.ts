import type { Account, AccountStore } from '../accounts/accountStore.ts';
import { email, handle, publicUser } from '../accounts/fields.ts';
import { signedInRoutes } from '../accounts/signedIn.ts';
import { badRequest, fail, ok, type Routes } from '../http.ts';
import { FriendStore } from './friendStore.ts';

/**
 * What other areas of the service may ask about friendships, in process:
 * - `areFriends(a, b)`: whether the two account ids are friends now (false for unknown ids);
 * - `pubKeyOf(id)`: the account's public key text as its client published it, or undefined.
 */
export interface FriendGraph {
  areFriends(a: string, b: string): boolean;
  pubKeyOf(id: string): string | undefined;
}

const ROOM_CODE = /^[A-Za-z0-9]{1,32}$/;
const MAX_TITLE = 64;
// A sealed envelope of an invite code is a few hundred characters.
const MAX_ENVELOPE = 4096;

const notFound = () => fail(404, 'not_found');
const done = () => ok({ ok: true });

/** The verified account that a typed handle ("@" allowed) or e-mail address names. */
function findTyped(accounts: AccountStore, typed: string): Account | undefined {
  const text = typed.trim();
  const found = text.includes('@') && !text.startsWith('@') ? accounts.byEmail(email(text) ?? '') : accounts.byHandle(handle(text.replace(/^@/, '')) ?? '');
  return found?.verified ? found : undefined;
}

/**
 * Friend requests, friendships, blocks, presence and room invitations. Presence is the last
 * beat of POST /api/me/presence: a friend counts as online while that beat is under 50 s old
 * and one of the friend's sessions is open, and shows the room the beat named.
 */
export function registerFriendRoutes(routes: Routes, accounts: AccountStore, origin: () => string): FriendGraph {
  const store = new FriendStore(accounts.now);
  const signedIn = signedInRoutes(routes, accounts);
  const live = (id: string) => accounts.byId(id);

  const card = (account: Account) => {
    const { displayName, handle: h, avatarUrl } = publicUser(account, origin());
    return { displayName, ...(h ? { handle: h } : {}), ...(avatarUrl ? { avatarUrl } : {}) };
  };
  const friendEntry = (account: Account, fid: string) => {
    const seen = accounts.signedIn(account.id) ? store.presenceOf(account.id) : undefined;
    return {
      id: account.id,
      fid,
      ...card(account),
      online: seen !== undefined,
      ...(seen?.room ? { room: { code: seen.room, title: seen.title } } : {}),
      ...(account.pubKey ? { pubKey: account.pubKey } : {}),
    };
  };
  const withCards = (entries: { other: string; fid: string }[]) =>
    entries.flatMap(({ other, fid }) => {
      const account = live(other);
      return account ? [{ fid, ...card(account) }] : [];
    });

  signedIn('GET /api/friends', ({ account }) => {
    const lists = store.listsOf(account.id);
    return ok({
      friends: lists.friends.flatMap(({ other, fid }) => {
        const friend = live(other);
        return friend ? [friendEntry(friend, fid)] : [];
      }),
      incoming: withCards(lists.incoming),
      outgoing: withCards(lists.outgoing),
      blocked: withCards(lists.blocked),
      invites: lists.invites.flatMap((i) => {
        const sender = live(i.from);
        return sender ? [{ id: i.id, from: card(sender), roomCode: i.room, blob: i.blob }] : [];
      }),
    });
  });

  signedIn('GET /api/users/lookup', ({ req }) => {
    const q = req.query.get('q') ?? '';
    if (!q.trim()) return fail(400, 'bad_target');
    const found = findTyped(accounts, q);
    return found ? ok({ user: card(found) }) : notFound();
  });

  signedIn('POST /api/friends/request', ({ account, body }) => {
    const target =
      typeof body.to === 'string' && body.to.trim() ? findTyped(accounts, body.to) : typeof body.userId === 'string' ? live(body.userId) : null;
    if (target === null) return fail(400, 'bad_target');
    if (!target?.verified) return notFound();
    const result = store.request(account.id, target.id);
    if ('error' in result) return fail(result.error === 'self' ? 400 : result.error === 'blocked' ? 403 : 409, result.error);
    return ok(result);
  });

  const byFid = (route: string, act: (me: string, fid: string) => boolean) =>
    signedIn(route, ({ account, body }) => {
      if (typeof body.id !== 'string') return badRequest();
      return act(account.id, body.id) ? done() : notFound();
    });
  byFid('POST /api/friends/accept', (me, fid) => store.accept(me, fid));
  byFid('POST /api/friends/decline', (me, fid) => store.decline(me, fid));
  byFid('POST /api/friends/remove', (me, fid) => store.remove(me, fid));
  byFid('POST /api/friends/unblock', (me, fid) => store.unblock(me, fid));
  byFid('POST /api/friends/invite/ack', (me, id) => store.ack(me, id));

  signedIn('POST /api/friends/block', ({ account, body }) => {
    if (typeof body.userId !== 'string') return fail(400, 'bad_target');
    if (body.userId === account.id) return fail(400, 'self');
    if (!live(body.userId)) return notFound();
    return ok({ ok: true, id: store.block(account.id, body.userId) });
  });

  signedIn('POST /api/friends/invite', ({ account, body }) => {
    const { to, room, blob } = body;
    if (typeof to !== 'string' || typeof room !== 'string' || !ROOM_CODE.test(room)) return badRequest();
    if (typeof blob !== 'string' || !blob || blob.length > MAX_ENVELOPE) return badRequest();
    return store.invite(account.id, to, room, blob) ? done() : fail(403, 'not_friends');
  });

  signedIn('POST /api/me/presence', ({ account, body }) => {
    const { room, title } = body;
    if (room !== null && (typeof room !== 'string' || !ROOM_CODE.test(room))) return badRequest();
    if (title !== undefined && typeof title !== 'string') return badRequest();
    store.beat(account.id, room, room === null ? '' : (title ?? '').trim().slice(0, MAX_TITLE));
    return done();
  });

  return {
    areFriends: (a, b) => live(a) !== undefined && live(b) !== undefined && store.areFriends(a, b),
    pubKeyOf: (id) => live(id)?.pubKey,
  };
}
