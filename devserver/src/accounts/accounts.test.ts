import { TokenVerifier } from 'livekit-server-sdk';
import { describe, expect, it, vi } from 'vitest';
import { ROOM_API_KEY, ROOM_API_SECRET } from '../roomKeys.ts';
import { useTestServer } from '../testServer.ts';
import { AccountStore } from './accountStore.ts';
import { hashPassword } from './passwords.ts';

// Every sign-in and password check runs scrypt; a loaded machine needs longer than the default.
vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

const server = useTestServer();

type Json = Record<string, any>;
async function call(method: string, path: string, body?: unknown, token?: string): Promise<{ status: number; json: Json }> {
  const headers: Record<string, string> = { 'content-type': 'application/json' };
  if (token) headers.authorization = `Bearer ${token}`;
  const res = await fetch(server.base() + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  return { status: res.status, json: (await res.json().catch(() => null)) as Json };
}
const post = (path: string, body: unknown, token?: string) => call('POST', path, body, token);
const result = (r: { status: number; json: Json }) => [r.status, r.json?.error ?? 'ok'];

let n = 0;
const PASSWORD = 'long enough 1';
const newEmail = () => `user${(n += 1)}@example.test`;
async function lastCode(to: string, purpose: string): Promise<string> {
  const mail = (await call('GET', '/__mail')).json as unknown as Array<{ to: string; purpose: string; code: string }>;
  return mail.filter((m) => m.to === to && m.purpose === purpose).at(-1)!.code;
}
const registration = (email: string, extra: object = {}) => ({ email, password: PASSWORD, displayName: 'Ada', firstName: 'Ada', lastName: 'L', lang: 'tr', ...extra });

/** A verified account, signed in. */
async function account(extra: object = {}) {
  const email = newEmail();
  await post('/api/auth/register', registration(email, extra));
  const reply = await post('/api/auth/verify', { email, code: await lastCode(email, 'verify'), cid: 'c-000000000000' });
  return { email, token: reply.json.token as string, user: reply.json.user as Json };
}

describe('registration and sign-in', () => {
  it('registers, mails a code, verifies into a session, signs out and in again', async () => {
    const email = newEmail();
    expect(result(await post('/api/auth/register', registration(email.toUpperCase(), { handle: 'Ada_1' })))).toEqual([200, 'ok']);
    expect(result(await post('/api/auth/login', { email, password: PASSWORD }))).toEqual([403, 'unverified']);
    const mail = (await call('GET', '/__mail')).json as unknown as Json[];
    expect(mail.at(-1)).toMatchObject({ to: email, purpose: 'verify', lang: 'tr', code: expect.stringMatching(/^\d{6}$/) });

    const verified = await post('/api/auth/verify', { email, code: await lastCode(email, 'verify'), cid: 'c-000000000000' });
    expect(verified.json.user).toMatchObject({ email, displayName: 'Ada', handle: 'ada_1', syncVer: 0, syncSalt: expect.stringMatching(/^[A-Za-z0-9]{16,22}$/) });
    const token = verified.json.token as string;
    expect((await call('GET', '/api/me', undefined, token)).json.user.id).toBe(verified.json.user.id);

    expect(result(await post('/api/me/logout', {}, token))).toEqual([200, 'ok']);
    expect(result(await call('GET', '/api/me', undefined, token))).toEqual([401, 'unauthorized']);
    const again = await post('/api/auth/login', { email, password: PASSWORD, cid: 'c-000000000000', lang: 'en' });
    expect(again.json.user.id).toBe(verified.json.user.id);
    expect(again.json.token).not.toBe(token);
  });

  it('keeps only a salted scrypt hash of the password', async () => {
    const { email } = await account();
    const stored = server.dev().accounts.byEmail(email)!;
    expect(JSON.stringify(stored)).not.toContain(PASSWORD);
    expect(stored.password.hash).toHaveLength(32);
    const [a, b] = await Promise.all([hashPassword(PASSWORD), hashPassword(PASSWORD)]);
    expect(a.hash.equals(b.hash)).toBe(false);
  });

  it.each([
    ['a malformed e-mail', { email: 'nobody' }, 400, 'bad_email'],
    ['a short password', { password: 'short' }, 400, 'weak_password'],
    ['no display name', { displayName: '  ' }, 400, 'bad_name'],
    ['a handle with blanks', { handle: 'a b' }, 400, 'bad_handle'],
    ['not JSON', null, 400, 'bad_request'],
  ])('refuses a registration with %s', async (_name, change, status, error) => {
    const body = change === null ? 'nope' : registration(newEmail(), change);
    expect(result(await post('/api/auth/register', body))).toEqual([status, error]);
  });

  it('refuses a taken e-mail or handle', async () => {
    const { email } = await account({ handle: 'taken_one' });
    expect(result(await post('/api/auth/register', registration(email)))).toEqual([409, 'email_taken']);
    expect(result(await post('/api/auth/register', registration(newEmail(), { handle: 'TAKEN_ONE' })))).toEqual([409, 'handle_taken']);
  });

  it('answers wrong sign-ins alike and locks after five', async () => {
    const { email } = await account();
    expect(result(await post('/api/auth/login', { email: 'nobody@example.test', password: PASSWORD }))).toEqual([401, 'bad_login']);
    for (let i = 0; i < 5; i += 1) expect(result(await post('/api/auth/login', { email, password: 'wrong password' }))).toEqual([401, 'bad_login']);
    expect(result(await post('/api/auth/login', { email, password: PASSWORD }))).toEqual([429, 'locked']);
  });

  it('a reset signs in with the new password and ends the other sessions', async () => {
    const { email, token } = await account();
    await post('/api/auth/reset/request', { email, lang: 'en' });
    expect(result(await post('/api/auth/reset', { email, code: await lastCode(email, 'reset'), password: 'short' }))).toEqual([400, 'weak_password']);
    const reset = await post('/api/auth/reset', { email, code: await lastCode(email, 'reset'), password: 'a new password', cid: 'c-000000000000' });
    expect(reset.status).toBe(200);
    expect(result(await call('GET', '/api/me', undefined, token))).toEqual([401, 'unauthorized']);
    expect(result(await post('/api/auth/login', { email, password: PASSWORD }))).toEqual([401, 'bad_login']);
    expect(result(await post('/api/auth/login', { email, password: 'a new password' }))).toEqual([200, 'ok']);
  });
});

describe('e-mailed codes', () => {
  it('refuses wrong codes, then uses the code up; a sixth code in an hour is refused', async () => {
    const email = newEmail();
    await post('/api/auth/register', registration(email));
    const code = await lastCode(email, 'verify');
    const wrong = code === '000000' ? '111111' : '000000';
    for (let i = 0; i < 4; i += 1) expect(result(await post('/api/auth/verify', { email, code: wrong }))).toEqual([400, 'bad_code']);
    expect(result(await post('/api/auth/verify', { email, code: wrong }))).toEqual([429, 'rate_limited']);
    expect(result(await post('/api/auth/verify', { email, code }))).toEqual([400, 'bad_code']);
    for (let i = 0; i < 4; i += 1) expect(result(await post('/api/auth/resend', { email }))).toEqual([200, 'ok']);
    expect(result(await post('/api/auth/resend', { email }))).toEqual([429, 'too_many_codes']);
  });

  it('expires after ten minutes and allows new codes an hour later', async () => {
    let clock = 0;
    const store = new AccountStore(() => clock);
    const acc = store.add({ email: 'a@b.test', password: await hashPassword(PASSWORD), displayName: 'A', firstName: '', lastName: '' });
    for (let i = 0; i < 5; i += 1) expect(store.sendCode(acc, 'verify', acc.email, 'en')).toBe(true);
    expect(store.sendCode(acc, 'verify', acc.email, 'en')).toBe(false);
    clock = 11 * 60_000;
    expect(store.checkCode(acc, 'verify', store.mail.at(-1)!.code)).toBe('expired');
    clock = 61 * 60_000;
    expect(store.sendCode(acc, 'verify', acc.email, 'en')).toBe(true);
    expect(store.checkCode(acc, 'verify', store.mail.at(-1)!.code)).toBe('ok');
  });
});

describe('the signed-in account', () => {
  it('needs a live session token', async () => {
    expect(result(await call('GET', '/api/me'))).toEqual([401, 'unauthorized']);
    expect(result(await call('GET', '/api/me/sync', undefined, 'made-up'))).toEqual([401, 'unauthorized']);
  });

  it('changes profile, handle, keys and photo, each replying with the user', async () => {
    const other = await account({ handle: 'someone' });
    const { token } = await account();
    expect((await post('/api/me/profile', { displayName: 'Ada L' }, token)).json.user).toMatchObject({ displayName: 'Ada L', firstName: 'Ada' });
    expect(result(await post('/api/me/profile', { displayName: '' }, token))).toEqual([400, 'bad_name']);
    expect(result(await post('/api/me/handle', { handle: 'someone' }, token))).toEqual([409, 'handle_taken']);
    expect(result(await post('/api/me/handle', { handle: '!' }, token))).toEqual([400, 'bad_handle']);
    expect((await post('/api/me/handle', { handle: 'ada_l' }, token)).json.user.handle).toBe('ada_l');
    const keys = await post('/api/me/keys', { pubKey: '{"kty":"EC"}', encPriv: `${'A'.repeat(16)}.QUJD` }, token);
    expect(keys.json.user).toMatchObject({ pubKey: '{"kty":"EC"}', encPriv: `${'A'.repeat(16)}.QUJD` });
    expect(result(await post('/api/me/keys', { pubKey: '{}', encPriv: 'plain text' }, token))).toEqual([400, 'bad_request']);

    const jpeg = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 1, 2, 3, 4]);
    const photo = await post('/api/me/avatar', { data: jpeg.toString('base64') }, token);
    const res = await fetch(photo.json.user.avatarUrl);
    expect([res.headers.get('content-type'), Buffer.from(await res.arrayBuffer()).equals(jpeg)]).toEqual(['image/jpeg', true]);
    expect(result(await post('/api/me/avatar', { data: Buffer.from('GIF89a').toString('base64') }, token))).toEqual([400, 'bad_image']);
    expect((await post('/api/me/avatar/delete', {}, token)).json.user).not.toHaveProperty('avatarUrl');
    expect(other.user.handle).toBe('someone');
  });

  it('changes the e-mail with a code sent to the new address', async () => {
    const taken = await account();
    const { token } = await account();
    expect(result(await post('/api/me/email/request', { email: taken.email, password: PASSWORD }, token))).toEqual([409, 'email_taken']);
    expect(result(await post('/api/me/email/request', { email: 'new@x.test', password: 'wrong password' }, token))).toEqual([401, 'bad_login']);
    const address = newEmail();
    await post('/api/me/email/request', { email: address, password: PASSWORD, lang: 'en' }, token);
    const code = await lastCode(address, 'email');
    expect(result(await post('/api/me/email', { email: newEmail(), code }, token))).toEqual([400, 'bad_code']);
    expect((await post('/api/me/email', { email: address, code }, token)).json.user.email).toBe(address);
  });

  it('changes the password with a code: new salt and sealed list, other sessions end', async () => {
    const { email, token } = await account();
    const second = (await post('/api/auth/login', { email, password: PASSWORD })).json.token as string;
    expect(result(await post('/api/me/password/request', { current: 'wrong password' }, token))).toEqual([401, 'bad_login']);
    await post('/api/me/password/request', { current: PASSWORD, lang: 'en' }, token);
    const change = { current: PASSWORD, password: 'another password', code: await lastCode(email, 'password'), syncSalt: 'NewSalt1234567890', syncBlob: `${'B'.repeat(16)}.QUJD`, encPriv: null };
    expect(result(await post('/api/me/password', { ...change, syncSalt: 'has+plus/slash=' }, token))).toEqual([400, 'bad_request']);
    const changed = await post('/api/me/password', change, token);
    expect(changed.json.user).toMatchObject({ syncSalt: 'NewSalt1234567890', syncVer: 1 });
    expect(changed.json.user).not.toHaveProperty('encPriv');
    expect((await call('GET', '/api/me/sync', undefined, token)).json).toEqual({ ver: 1, blob: change.syncBlob });
    expect(result(await call('GET', '/api/me', undefined, second))).toEqual([401, 'unauthorized']);
    expect(result(await post('/api/auth/login', { email, password: 'another password' }))).toEqual([200, 'ok']);
  });

  it('deletes the account only with its password', async () => {
    const { email, token } = await account();
    expect(result(await post('/api/me/delete', { password: 'wrong password' }, token))).toEqual([401, 'bad_login']);
    expect(result(await post('/api/me/delete', { password: PASSWORD }, token))).toEqual([200, 'ok']);
    expect(result(await call('GET', '/api/me', undefined, token))).toEqual([401, 'unauthorized']);
    expect(result(await post('/api/auth/login', { email, password: PASSWORD }))).toEqual([401, 'bad_login']);
  });
});

describe('saved-room sync', () => {
  it('stores sealed lists by version and answers a stale push with the current list', async () => {
    const { token } = await account();
    const blob = (c: string) => `${c.repeat(16)}.${c.repeat(8)}`;
    expect((await call('GET', '/api/me/sync', undefined, token)).json).toEqual({ ver: 0, blob: null });
    expect((await post('/api/me/sync', { blob: blob('A'), ver: 0 }, token)).json).toEqual({ ver: 1 });
    const stale = await post('/api/me/sync', { blob: blob('B'), ver: 0 }, token);
    expect([stale.status, stale.json]).toEqual([409, { error: 'conflict', ver: 1, blob: blob('A') }]);
    expect(result(await post('/api/me/sync', { blob: '[{"room":"ABC123"}]', ver: 1 }, token))).toEqual([400, 'bad_request']);
    expect((await post('/api/me/sync', { blob: blob('C'), ver: 1 }, token)).json).toEqual({ ver: 2 });
  });
});

describe('rooms and accounts', () => {
  it('a token request with a session names the account and its photo in the participant metadata', async () => {
    const { token, user } = await account();
    await post('/api/me/avatar', { data: Buffer.from([0xff, 0xd8, 0xff, 0]).toString('base64') }, token);
    const proof = 'c'.repeat(64);
    const { json } = await post('/api/rooms', { title: 'T', proof, cid: 'c-accountowner', session: token });
    const metadata = async (session: unknown, cid: string) => {
      const reply = await post('/api/token', { room: json.code, proof, name: 'A', cid, session });
      return reply.status === 200 ? JSON.parse((await new TokenVerifier(ROOM_API_KEY, ROOM_API_SECRET).verify(reply.json.token)).metadata!) : reply.status;
    };
    expect(await metadata(token, 'c-accountowner')).toEqual({
      role: 'owner', cid: 'c-accountowner', uid: user.id, avatar: expect.stringMatching(new RegExp(`^${server.base()}/avatars/`)),
    });
    expect(await metadata('stale-token', 'c-someguest1')).toEqual({ role: 'member', cid: 'c-someguest1' });
    expect(await metadata(42, 'c-someguest1')).toBe(400);
  });
});
