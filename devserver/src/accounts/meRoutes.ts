import { badRequest, base64, fail, ok, type Routes } from '../http.ts';
import type { Account, AccountStore } from './accountStore.ts';
import { BAD_LOGIN, codeFailure, displayName, email, handle, lang, namePart, publicUser, sealed, strongPassword, TOO_MANY_CODES } from './fields.ts';
import { checkPassword, hashPassword } from './passwords.ts';
import { signedInRoutes } from './signedIn.ts';

const MAX_SEALED_LIST = 64 * 1024;
const MAX_SEALED_KEY = 8 * 1024;
const MAX_PUBLIC_KEY = 4 * 1024;
const MAX_AVATAR_BASE64 = 700 * 1024;
const SYNC_SALT = /^[A-Za-z0-9]{8,64}$/;

const isJpeg = (data: Buffer) => data.length > 3 && data[0] === 0xff && data[1] === 0xd8 && data[2] === 0xff;

/** The signed-in account's own calls; each needs the session token as bearer. */
export function registerMeRoutes(routes: Routes, store: AccountStore, origin: () => string): void {
  const me = signedInRoutes(routes, store);
  const user = (account: Account) => ok({ user: publicUser(account, origin()) });

  me('GET /api/me', ({ account }) => user(account));

  me('POST /api/me/logout', ({ token }) => {
    store.endSession(token);
    return ok({ ok: true });
  });

  me('POST /api/me/profile', ({ account, body }) => {
    const name = body.displayName === undefined ? account.displayName : displayName(body.displayName);
    const first = body.firstName === undefined ? account.firstName : namePart(body.firstName);
    const last = body.lastName === undefined ? account.lastName : namePart(body.lastName);
    if (!name || first === null || last === null) return fail(400, 'bad_name');
    Object.assign(account, { displayName: name, firstName: first, lastName: last });
    return user(account);
  });

  me('POST /api/me/password/request', async ({ account, body }) => {
    if (!(await checkPassword(body.current, account.password))) return BAD_LOGIN;
    return store.sendCode(account, 'password', account.email, lang(body.lang)) ? ok({ ok: true }) : TOO_MANY_CODES;
  });

  me('POST /api/me/password', async ({ account, token, body }) => {
    if (!(await checkPassword(body.current, account.password))) return BAD_LOGIN;
    if (!strongPassword(body.password)) return fail(400, 'weak_password');
    const salt = body.syncSalt;
    const blob = body.syncBlob;
    const encPriv = body.encPriv;
    if (typeof salt !== 'string' || !SYNC_SALT.test(salt)) return badRequest();
    if (blob !== null && !sealed(blob, MAX_SEALED_LIST)) return badRequest();
    if (encPriv !== null && !sealed(encPriv, MAX_SEALED_KEY)) return badRequest();
    const failure = codeFailure(store.checkCode(account, 'password', body.code));
    if (failure) return failure;
    // The list and the private key come sealed under the key of the new password, so they change with it.
    Object.assign(account, { password: await hashPassword(body.password), syncSalt: salt, syncBlob: blob, encPriv, syncVer: account.syncVer + 1 });
    store.endOtherSessions(account, token);
    return user(account);
  });

  me('POST /api/me/email/request', async ({ account, body }) => {
    const address = email(body.email);
    if (!address) return fail(400, 'bad_email');
    if (!(await checkPassword(body.password, account.password))) return BAD_LOGIN;
    const holder = store.byEmail(address);
    if (holder && holder !== account) return fail(409, 'email_taken');
    return store.sendCode(account, 'email', address, lang(body.lang)) ? ok({ ok: true }) : TOO_MANY_CODES;
  });

  me('POST /api/me/email', ({ account, body }) => {
    const address = email(body.email);
    if (!address) return fail(400, 'bad_email');
    const failure = codeFailure(store.checkCode(account, 'email', body.code, address));
    if (failure) return failure;
    const holder = store.byEmail(address);
    if (holder && holder !== account) return fail(409, 'email_taken');
    account.email = address;
    return user(account);
  });

  me('POST /api/me/handle', ({ account, body }) => {
    const wanted = handle(body.handle);
    if (!wanted) return fail(400, 'bad_handle');
    if (store.handleTaken(wanted, account)) return fail(409, 'handle_taken');
    account.handle = wanted;
    return user(account);
  });

  me('POST /api/me/keys', ({ account, body }) => {
    const { pubKey, encPriv } = body;
    if (typeof pubKey !== 'string' || !pubKey || pubKey.length > MAX_PUBLIC_KEY || !sealed(encPriv, MAX_SEALED_KEY)) return badRequest();
    Object.assign(account, { pubKey, encPriv });
    return user(account);
  });

  me('POST /api/me/avatar', ({ account, body }) => {
    const data = base64(body.data, MAX_AVATAR_BASE64);
    const bytes = data === null ? null : Buffer.from(data, 'base64');
    if (!bytes || !isJpeg(bytes)) return fail(400, 'bad_image');
    account.avatar = { name: store.avatarName(account), data: bytes };
    return user(account);
  });

  me('POST /api/me/avatar/delete', ({ account }) => {
    delete account.avatar;
    return user(account);
  });

  me('POST /api/me/delete', async ({ account, body }) => {
    if (!(await checkPassword(body.password, account.password))) return BAD_LOGIN;
    store.remove(account);
    return ok({ ok: true });
  });

  me('GET /api/me/sync', ({ account }) => ok({ ver: account.syncVer, blob: account.syncBlob }));

  me('POST /api/me/sync', ({ account, body }) => {
    if (!sealed(body.blob, MAX_SEALED_LIST) || !Number.isInteger(body.ver)) return badRequest();
    // A push from an older version would drop rooms saved elsewhere: the client merges and tries again.
    if (body.ver !== account.syncVer) return { status: 409, json: { error: 'conflict', ver: account.syncVer, blob: account.syncBlob } };
    account.syncBlob = body.blob;
    account.syncVer += 1;
    return ok({ ver: account.syncVer });
  });

  routes.set('GET /avatars/:name', (req) => {
    const data = store.avatarByName(req.params.name ?? '');
    return data ? { status: 200, raw: { type: 'image/jpeg', data } } : fail(404, 'not_found');
  });
}
