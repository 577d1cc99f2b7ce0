// @vitest-environment happy-dom
import { describe, expect, it, vi } from 'vitest';
import { createAccountService } from '../account/accountService';
import { createKeyHolder } from '../account/keyHolder';
import { createSessionStore } from '../account/sessionStore';
import { deriveSyncKey, openText, sealText } from '../account/syncCrypto';
import { ApiClient } from '../api/apiClient';
import { memoryStore } from '../api/testStores';
import { DirectMessages } from './directMessages';
import { createDmApi } from './dmApi';
import { sealMessage } from './dmMessages';
import type { Friend } from './friendLists';
import { createFriendsService } from './friendsService';
import { createKeyPair, pairKey, parseJwk, sealForUser } from './keyPair';
import { useKeyPairs } from './testKeys';

// Each sign-in and the password change derive a key with 210,000 PBKDF2 rounds.
vi.setConfig({ testTimeout: 60_000 });

const keys = useKeyPairs('bo', 'cy');

interface Account {
  id: string;
  email: string;
  password: string;
  syncSalt: string;
  pubKey?: string;
  encPriv?: string;
}

/**
 * A service of two accounts that answers by the bearer, as the real one does, and records
 * which account every request spoke for. Ada has a friend and a conversation; Bo has a key
 * pair of his own and nothing else.
 */
function twoAccounts(ada: Account, bo: Account, adasFriend: Friend, adasMessages: unknown[]) {
  const sent: Array<{ as: string | undefined; route: string; body: string }> = [];
  const byToken = new Map<string, Account>();
  const reply = (status: number, body: unknown) => new Response(JSON.stringify(body), { status });
  const userOf = (a: Account) => ({ id: a.id, displayName: a.id, email: a.email, syncSalt: a.syncSalt, syncVer: 0, pubKey: a.pubKey, encPriv: a.encPriv });
  const fetchFn = (async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = new URL(String(input));
    const route = `${init.method ?? 'GET'} ${url.pathname}`;
    const text = typeof init.body === 'string' ? init.body : '';
    const body = (text ? JSON.parse(text) : {}) as Record<string, string>;
    const me = byToken.get((init.headers as Record<string, string>).authorization?.replace(/^Bearer /, '') ?? '');
    sent.push({ as: me?.id, route, body: `${url.search} ${text}` });
    if (route === 'POST /api/auth/login') {
      const account = [ada, bo].find((a) => a.email === body.email && a.password === body.password)!;
      const token = `tok-${account.id}`;
      byToken.set(token, account);
      return reply(200, { token, user: userOf(account) });
    }
    if (!me) return reply(401, { error: 'unauthorized' });
    switch (route) {
      case 'GET /api/me': return reply(200, { user: userOf(me) });
      case 'POST /api/me/keys': return reply(200, { user: userOf(Object.assign(me, { pubKey: body.pubKey, encPriv: body.encPriv })) });
      case 'POST /api/me/password': return reply(200, { user: userOf(Object.assign(me, { syncSalt: body.syncSalt, encPriv: body.encPriv })) });
      case 'POST /api/me/presence': return reply(200, {});
      case 'GET /api/friends': return reply(200, { friends: me === ada ? [adasFriend] : [] });
      case 'GET /api/dm/history': return reply(200, { messages: me === ada ? adasMessages : [] });
      case 'POST /api/dm/read': return reply(200, {});
      // The long poll of this service never answers; stopping it is the client's part.
      case 'GET /api/dm/poll': return new Promise<Response>(() => {});
      default: return reply(404, { error: 'not_found' });
    }
  }) as typeof fetch;
  return { fetchFn, sent };
}

describe('a change of user', () => {
  it('signing in as Bo over Ada\'s session sends nothing of Ada, and Bo\'s password change seals Bo\'s key', async () => {
    const boSalt = 'saltBo1';
    const ada: Account = { id: 'ada', email: 'ada@x.test', password: 'pw-ada-1234', syncSalt: 'saltAda1' };
    const bo: Account = {
      id: 'bo', email: 'bo@x.test', password: 'pw-bo-1234', syncSalt: boSalt,
      pubKey: keys.bo.pubKey, encPriv: await sealText(await deriveSyncKey('pw-bo-1234', boSalt), keys.bo.privText),
    };
    const friend: Friend = { id: 'cy', fid: 'f1', displayName: 'Cy', online: true, pubKey: keys.cy.pubKey };
    const adasMessages: unknown[] = [];
    const service = twoAccounts(ada, bo, friend, adasMessages);

    const local = memoryStore();
    const sessions = createSessionStore({ local, session: memoryStore() });
    const client = new ApiClient({
      base: 'https://api.test',
      fetch: service.fetchFn,
      sessionToken: () => sessions.sessionToken(),
      sessionUser: () => sessions.loadSession()?.user.id ?? null,
    });
    const keyHolder = createKeyHolder();
    const account = createAccountService({
      client, sessions, keyHolder, local, clientId: () => 'c-000000000000', lang: () => 'en', sessionLost: () => {},
      avatars: { square128: async () => '', waitForLoad: async () => undefined },
    });
    const keyPair = createKeyPair({ client, loadSyncKey: () => sessions.loadSyncKey(), keyHolder });
    const friends = createFriendsService({ client, keyHolder, ensureKeyPair: keyPair.ensureKeyPair, sealForUser, openForUser: keyPair.openForUser });
    const dm = new DirectMessages<Friend>({ api: createDmApi(client), ownPrivateKey: keyPair.ownPrivateKey, pairKey, now: () => 1_000, setTimeout: (run, ms) => setTimeout(run, ms) });
    /** What the shell does for the user the account service shows. */
    const follow = () => {
      const user = account.user();
      friends.setUser(user, account.storeKeys);
      dm.setFriends(friends.state().friends);
      dm.setUser(user?.id ?? null);
    };

    await account.login(ada.email, ada.password);
    follow();
    await vi.waitFor(() => expect(friends.state().friends).toHaveLength(1));
    await vi.waitFor(() => expect(ada.encPriv).toBeDefined());
    const adasKey = keyHolder.get()!;
    expect(parseJwk(adasKey)?.d).toBeDefined();
    // Ada's conversation with Cy, sealed for the two of them.
    const adasPub = parseJwk(ada.pubKey!)!;
    adasMessages.push({ id: 'm1', from: 'cy', to: 'ada', ts: 10, read: false, ...(await sealMessage(await pairKey(keys.cy.priv, adasPub), 'for ada only')) });
    dm.setFriends(friends.state().friends);
    await dm.open('cy');
    expect(dm.getSnapshot().threads.get('cy')?.map((m) => m.text)).toEqual(['for ada only']);
    service.sent.length = 0;

    await account.login(bo.email, bo.password);
    follow();
    expect([friends.state().friends, keyHolder.get(), dm.getSnapshot().threads.size]).toEqual([[], null, 0]);
    await vi.waitFor(() => expect(keyHolder.get()).toBe(keys.bo.privText));
    await account.changePassword(bo.password, 'pw-bo-5678', '123456', []);

    const change = service.sent.find((s) => s.route === 'POST /api/me/password')!;
    const { syncSalt, encPriv } = JSON.parse(change.body.slice(change.body.indexOf('{'))) as Record<string, string>;
    expect(await openText(await deriveSyncKey('pw-bo-5678', syncSalt!), encPriv!)).toBe(keys.bo.privText);
    expect(new Set(service.sent.filter((s) => s.route !== 'POST /api/auth/login').map((s) => s.as))).toEqual(new Set(['bo']));
    for (const { route, body } of service.sent) {
      for (const trace of [adasKey, JSON.parse(adasKey).d, ada.pubKey!, 'for ada only']) expect(body, route).not.toContain(trace);
      // Ada's friend's id as a value of its own, not two letters inside some ciphertext.
      expect(body, route).not.toMatch(/(?<![\w+/-])cy(?![\w+/=-])/);
    }
    friends.stop();
    dm.setUser(null);
  });
});
