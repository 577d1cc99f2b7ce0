import { describe, expect, it, vi } from 'vitest';
import { ApiError } from '../api/apiError';
import type { Lang } from '../i18n';
import { createAccountService } from './accountService';
import type { AvatarImages } from './avatarImage';
import { deriveSyncKey, exportSyncKey, openRoomList, openText } from './syncCrypto';
import { fakeAccountWorld, type Route } from './testService';

// Every sign-in derives a key with 210,000 PBKDF2 rounds; a loaded machine needs longer than the default.
vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

const USER = { id: 'u1', displayName: 'Ada', email: 'ada@example.test', syncSalt: 'saltA1', syncVer: 2 };
const signInReply: Route = () => [200, { token: 'tok-1', user: USER }];

function setup(routes: Record<string, Route> = {}, avatars?: Partial<AvatarImages>) {
  const world = fakeAccountWorld(routes);
  let lang: Lang = 'tr';
  let lost = 0;
  const account = createAccountService({
    ...world,
    clientId: () => 'c-000000000000',
    lang: () => lang,
    sessionLost: () => void (lost += 1),
    avatars: { square128: async () => 'data:image/jpeg;base64,QUJD', waitForLoad: async () => undefined, ...avatars },
  });
  const stored = () => world.sessions.loadSession();
  const keyText = async () => {
    const key = await world.sessions.loadSyncKey();
    return key && exportSyncKey(key);
  };
  return { ...world, account, stored, keyText, lost: () => lost, setLang: (l: Lang) => void (lang = l) };
}

async function signedIn(routes: Record<string, Route> = {}, avatars?: Partial<AvatarImages>) {
  const w = setup({ 'POST /api/auth/login': signInReply, ...routes }, avatars);
  await w.account.login('ada@example.test', 'pw-old-1234');
  w.calls.length = 0;
  return w;
}

async function failure(run: Promise<unknown>): Promise<ApiError> {
  const e = await run.then(() => null, (err: unknown) => err);
  expect(e).toBeInstanceOf(ApiError);
  return e as ApiError;
}

describe('signing in', () => {
  it.each([
    ['remembered', true, 'local', 'session'],
    ['not remembered', false, 'session', 'local'],
  ] as const)('%s: session and key in %s storage only, remember marks written', async (_name, remember, here, there) => {
    const w = setup({ 'POST /api/auth/login': signInReply });
    const stores = { local: w.local, session: w.session };
    stores[there].data.set('tw.session', JSON.stringify({ token: 'stale', user: { id: 'x' } }));
    const user = await w.account.login('ada@example.test', 'pw-old-1234', remember);

    expect(user).toEqual(USER);
    expect(w.calls[0]).toEqual({
      route: 'POST /api/auth/login',
      body: { email: 'ada@example.test', password: 'pw-old-1234', cid: 'c-000000000000', lang: 'tr' },
      bearer: undefined,
    });
    expect(JSON.parse(stores[here].data.get('tw.session')!)).toEqual({ token: 'tok-1', user: USER, syncVer: 2 });
    expect(stores[here].data.get('tw.synckey')).toBe(await exportSyncKey(await deriveSyncKey('pw-old-1234', 'saltA1')));
    expect([stores[there].data.has('tw.session'), stores[there].data.has('tw.synckey')]).toEqual([false, false]);
    expect(w.local.data.get('tw.remember')).toBe(remember ? '1' : '0');
    expect(w.local.data.get('tw.lastEmail')).toBe(remember ? 'ada@example.test' : undefined);
  });

  it('verify and reset sign in with the password they were given', async () => {
    const w = setup({ 'POST /api/auth/verify': signInReply, 'POST /api/auth/reset': signInReply });
    await w.account.verify('ada@example.test', '123456', 'first-pass');
    expect(await w.keyText()).toBe(await exportSyncKey(await deriveSyncKey('first-pass', 'saltA1')));
    await w.account.reset('ada@example.test', '654321', 'second-pass');
    expect(await w.keyText()).toBe(await exportSyncKey(await deriveSyncKey('second-pass', 'saltA1')));
    expect(w.calls.map((c) => c.body)).toEqual([
      { email: 'ada@example.test', code: '123456', cid: 'c-000000000000' },
      { email: 'ada@example.test', code: '654321', password: 'second-pass', cid: 'c-000000000000' },
    ]);
  });

  it('a failed sign-in raises with the reply as data and stores nothing', async () => {
    const w = setup({ 'POST /api/auth/login': () => [403, { error: 'unverified', email: 'ada@example.test' }] });
    const e = await failure(w.account.login('ada@example.test', 'x'));
    expect([e.code, e.status, e.data]).toEqual(['unverified', 403, { error: 'unverified', email: 'ada@example.test' }]);
    expect([w.stored(), await w.keyText()]).toEqual([null, null]);
  });

  it('a sign-in reply without token or salt is refused', async () => {
    const w = setup({ 'POST /api/auth/login': () => [200, { token: 'tok', user: { id: 'u1' } }] });
    expect((await failure(w.account.login('a@b.test', 'x'))).code).toBe('server_error');
    expect(w.stored()).toBeNull();
  });

  it('codes by e-mail carry the language read when they are sent; a handle goes only when given', async () => {
    const ok: Route = () => [200, { ok: true }];
    const w = setup({ 'POST /api/auth/register': ok, 'POST /api/auth/resend': ok, 'POST /api/auth/reset/request': ok });
    const fields = { email: 'a@b.test', password: 'pw', displayName: 'A', firstName: 'F', lastName: 'L' };
    await w.account.register({ ...fields, handle: '' });
    w.setLang('en');
    await w.account.register({ ...fields, handle: 'ada' });
    await w.account.resend('a@b.test');
    await w.account.resetRequest('a@b.test');
    expect(w.calls.map((c) => c.body)).toEqual([
      { ...fields, lang: 'tr' },
      { ...fields, handle: 'ada', lang: 'en' },
      { email: 'a@b.test', lang: 'en' },
      { email: 'a@b.test', lang: 'en' },
    ]);
  });
});

describe('session check at start', () => {
  it('takes the user and version from the reply', async () => {
    const w = await signedIn({ 'GET /api/me': () => [200, { user: { ...USER, displayName: 'Ada L', syncVer: 6 } }] });
    await w.account.checkSession();
    expect(w.stored()).toMatchObject({ token: 'tok-1', syncVer: 6, user: { displayName: 'Ada L' } });
    expect(w.calls[0]!.bearer).toBe('tok-1');
  });

  it('leaves out every user field of the wrong type, in the reply and in what is stored', async () => {
    const hostile = { ...USER, displayName: 5, handle: { x: 1 }, email: ['a'], avatarUrl: 7, syncVer: 'six', extra: 'kept' };
    const w = await signedIn({ 'GET /api/me': () => [200, { user: hostile }] });
    await w.account.checkSession();
    const user = w.account.user()!;
    for (const key of ['displayName', 'handle', 'email', 'avatarUrl', 'syncVer']) expect(user, key).not.toHaveProperty(key);
    expect(user).toMatchObject({ id: USER.id, extra: 'kept' });

    w.local.setItem('tw.session', JSON.stringify({ token: 'tok-1', user: hostile, syncVer: 0 }));
    expect(w.sessions.loadSession()?.user).not.toHaveProperty('displayName');
  });

  it('a 401 clears the session and the key and tells the window once', async () => {
    const w = await signedIn({ 'GET /api/me': () => [401, { error: 'unauthorized' }] });
    await w.account.checkSession();
    await w.account.checkSession();
    expect([w.stored(), await w.keyText(), w.lost()]).toEqual([null, null, 1]);
  });

  it.each([['offline', (): ReturnType<Route> => 'offline'], ['a server error', (): ReturnType<Route> => [503, {}]]])(
    '%s keeps the stored session',
    async (_name, answer) => {
      const w = await signedIn({ 'GET /api/me': answer });
      const before = w.stored();
      await w.account.checkSession();
      expect([w.stored(), w.lost()]).toEqual([before, 0]);
      expect(await w.keyText()).not.toBeNull();
    },
  );
});

describe('signing out and deleting', () => {
  it('logout is complete locally before its request, which carries the former token; its failure is swallowed', async () => {
    let seenDuringRequest: unknown = 'unset';
    const w = await signedIn({});
    w.routes['POST /api/me/logout'] = () => {
      seenDuringRequest = w.stored();
      return 'offline';
    };
    w.keyHolder.set('{"kty":"EC"}');
    await w.account.logout();
    expect(seenDuringRequest).toBeNull();
    expect(w.calls).toEqual([{ route: 'POST /api/me/logout', body: {}, bearer: 'tok-1' }]);
    expect([w.stored(), await w.keyText(), w.keyHolder.get()]).toEqual([null, null, null]);
    await w.account.logout();
    expect(w.calls).toHaveLength(1);
  });

  it('any request with the session that the service answers 401 signs out as the start check does; a wrong password or a room token\'s 401 does not', async () => {
    const w = await signedIn({
      'POST /api/me/password/request': () => [401, { error: 'bad_login' }],
      'POST /api/rooms/ABC123/kick': () => [401, { error: 'unauthorized' }],
      'POST /api/me/profile': () => [401, { error: 'unauthorized' }],
      'GET /api/me': () => [401, { error: 'unauthorized' }],
    });
    expect((await failure(w.account.requestPasswordCode('wrong'))).code).toBe('bad_login');
    await failure(w.client.request('/api/rooms/ABC123/kick', { token: 'room-token', body: { identity: 'x' } }));
    expect([w.stored()?.token, w.lost()]).toEqual(['tok-1', 0]);

    expect((await failure(w.account.updateProfile({ displayName: 'A', firstName: 'A', lastName: 'L' }))).status).toBe(401);
    expect([w.stored(), await w.keyText(), w.lost()]).toEqual([null, null, 1]);
    await w.account.checkSession();
    expect(w.lost(), 'lost once').toBe(1);
  });

  it('a refused deletion leaves everything; a confirmed one signs out', async () => {
    let answer: ReturnType<Route> = [403, { error: 'bad_login' }];
    const w = await signedIn({ 'POST /api/me/delete': () => answer });
    expect((await failure(w.account.deleteAccount('wrong'))).code).toBe('bad_login');
    expect(w.stored()).not.toBeNull();
    answer = [200, { ok: true }];
    await w.account.deleteAccount('pw-old-1234');
    expect(w.calls.map((c) => c.body)).toEqual([{ password: 'wrong' }, { password: 'pw-old-1234' }]);
    expect([w.stored(), await w.keyText()]).toEqual([null, null]);
  });
});

describe('changing the password', () => {
  const ROOMS = [{ room: 'ABC123', secret: 'GHJKLMNP', title: 'Game room', lastJoined: 7 }];
  const changed: Route = (body) => [200, { user: { ...USER, syncSalt: body.syncSalt, syncVer: 3 } }];

  it('re-seals the saved rooms under the new key, which is then stored; the old key no longer opens them', async () => {
    const w = await signedIn({ 'POST /api/me/password': changed });
    const oldKey = (await w.sessions.loadSyncKey())!;
    await w.account.changePassword('pw-old-1234', 'pw-new-5678', '111222', ROOMS);

    const body = w.calls[0]!.body!;
    expect(w.calls[0]!.bearer).toBe('tok-1');
    expect(body).toMatchObject({ current: 'pw-old-1234', password: 'pw-new-5678', code: '111222', encPriv: null });
    expect(body.syncSalt).toMatch(/^[A-Za-z0-9]{16,22}$/);
    const newKey = await deriveSyncKey('pw-new-5678', String(body.syncSalt));
    expect(await openRoomList(newKey, String(body.syncBlob))).toEqual(ROOMS);
    expect(await openRoomList(oldKey, String(body.syncBlob))).toBeNull();
    expect(await w.keyText()).toBe(await exportSyncKey(newKey));
    expect(w.stored()).toMatchObject({ syncVer: 3, user: { syncSalt: body.syncSalt } });
  });

  it('seals a held private key under the new key', async () => {
    const w = await signedIn({ 'POST /api/me/password': changed });
    w.keyHolder.set('{"kty":"EC","d":"secret"}');
    await w.account.changePassword('pw-old-1234', 'pw-new-5678', '111222', []);
    const body = w.calls[0]!.body!;
    const newKey = await deriveSyncKey('pw-new-5678', String(body.syncSalt));
    expect(await openText(newKey, String(body.encPriv))).toBe('{"kty":"EC","d":"secret"}');
  });

  it('a refused change keeps the old key and session', async () => {
    const w = await signedIn({ 'POST /api/me/password': () => [400, { error: 'bad_code' }] });
    const [keyBefore, sessionBefore] = [await w.keyText(), w.stored()];
    expect((await failure(w.account.changePassword('pw-old-1234', 'pw-new-5678', '000000', ROOMS))).code).toBe('bad_code');
    expect([await w.keyText(), w.stored()]).toEqual([keyBefore, sessionBefore]);
  });
});

describe('profile operations', () => {
  const withUser = (patch: object): Route => () => [200, { user: { ...USER, ...patch } }];

  it('each sends its request with the session token and saves the reply’s user', async () => {
    const w = await signedIn({
      'POST /api/me/profile': withUser({ displayName: 'Ada L' }),
      'POST /api/me/handle': withUser({ handle: 'ada' }),
      'POST /api/me/email': withUser({ email: 'new@example.test' }),
      'POST /api/me/keys': withUser({ pubKey: '{"kty":"EC"}', encPriv: 'iv.ct' }),
      'POST /api/me/email/request': () => [200, {}],
      'POST /api/me/password/request': () => [200, {}],
    });
    expect(await w.account.updateProfile({ displayName: 'Ada L' })).toMatchObject({ displayName: 'Ada L' });
    await w.account.setHandle('ada');
    await w.account.requestEmailCode('new@example.test', 'pw-old-1234');
    await w.account.changeEmail('new@example.test', '333444');
    await w.account.storeKeys('{"kty":"EC"}', 'iv.ct');
    await w.account.requestPasswordCode('pw-old-1234');
    expect(w.calls.map((c) => [c.route, c.bearer, c.body])).toEqual([
      ['POST /api/me/profile', 'tok-1', { displayName: 'Ada L' }],
      ['POST /api/me/handle', 'tok-1', { handle: 'ada' }],
      ['POST /api/me/email/request', 'tok-1', { email: 'new@example.test', password: 'pw-old-1234', lang: 'tr' }],
      ['POST /api/me/email', 'tok-1', { email: 'new@example.test', code: '333444' }],
      ['POST /api/me/keys', 'tok-1', { pubKey: '{"kty":"EC"}', encPriv: 'iv.ct' }],
      ['POST /api/me/password/request', 'tok-1', { current: 'pw-old-1234', lang: 'tr' }],
    ]);
    expect(w.stored()!.user).toMatchObject({ pubKey: '{"kty":"EC"}', encPriv: 'iv.ct' });
    expect(w.account.user()).toBe(w.account.user());
  });

  it('without a session nothing is sent', async () => {
    const w = setup();
    expect(await w.account.updateProfile({ displayName: 'x' })).toBeNull();
    await w.account.setHandle('x');
    await w.account.uploadAvatar(new Blob());
    await w.account.refresh();
    expect(w.calls).toEqual([]);
  });

  it('a reply that arrives after sign-out does not sign the person in again', async () => {
    const w = await signedIn({});
    w.routes['POST /api/me/profile'] = () => {
      w.sessions.saveSession(null);
      return [200, { user: USER }];
    };
    await w.account.updateProfile({ displayName: 'Late' });
    expect(w.stored()).toBeNull();
  });

  it('a profile reply keeps the saved-room version a push stored meanwhile', async () => {
    const w = await signedIn({});
    w.routes['POST /api/me/profile'] = () => {
      w.sessions.setSyncVer(40);
      return [200, { user: USER }];
    };
    await w.account.updateProfile({ displayName: 'Ada' });
    expect(w.stored()!.syncVer).toBe(40);
  });
});

describe('profile photo', () => {
  it('shows the preview while the upload runs and the service’s photo afterwards', async () => {
    let during: unknown;
    let waitedFor: [string, number] | null = null;
    const w = await signedIn({}, { waitForLoad: async (url, ms) => void (waitedFor = [url, ms]) });
    w.routes['POST /api/me/avatar'] = (body) => {
      during = w.account.user()?.avatarUrl;
      return [200, { user: { ...USER, avatarUrl: `https://cdn.test/${String(body.data)}.jpg` } }];
    };
    await w.account.uploadAvatar(new Blob(['x']));
    expect(during).toBe('data:image/jpeg;base64,QUJD');
    expect(w.calls[0]!.body).toEqual({ data: 'QUJD' });
    expect(waitedFor).toEqual(['https://cdn.test/QUJD.jpg', 8000]);
    expect(w.account.user()!.avatarUrl).toBe('https://cdn.test/QUJD.jpg');
  });

  it('a failed upload removes the preview and raises', async () => {
    const w = await signedIn({ 'POST /api/me/avatar': () => [413, { error: 'too_large' }] });
    let notified = 0;
    w.account.subscribe(() => void (notified += 1));
    expect((await failure(w.account.uploadAvatar(new Blob(['x'])))).code).toBe('too_large');
    expect(w.account.user()!.avatarUrl).toBeUndefined();
    expect(notified).toBe(2);
  });
});
