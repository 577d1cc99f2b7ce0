import { badRequest, fail, jsonObject, ok, type Routes } from '../http.ts';
import type { AccountStore } from './accountStore.ts';
import { BAD_LOGIN, codeFailure, displayName, email, handle, lang, namePart, publicUser, strongPassword, TOO_MANY_CODES } from './fields.ts';
import { checkPassword, hashPassword } from './passwords.ts';

/** Registration with an e-mailed code, sign-in and the password reset. */
export function registerAuthRoutes(routes: Routes, store: AccountStore, origin: () => string): void {
  const signedIn = (account: Parameters<AccountStore['openSession']>[0]) =>
    ok({ token: store.openSession(account), user: publicUser(account, origin()) });

  routes.set('POST /api/auth/register', async (req) => {
    const body = jsonObject(req);
    if (!body) return badRequest();
    const address = email(body.email);
    if (!address) return fail(400, 'bad_email');
    if (!strongPassword(body.password)) return fail(400, 'weak_password');
    const name = displayName(body.displayName);
    const first = namePart(body.firstName ?? '');
    const last = namePart(body.lastName ?? '');
    if (!name || first === null || last === null) return fail(400, 'bad_name');
    const wanted = body.handle === undefined ? undefined : handle(body.handle);
    if (wanted === null) return fail(400, 'bad_handle');
    const existing = store.byEmail(address);
    if (existing?.verified) return fail(409, 'email_taken');
    if (wanted && store.handleTaken(wanted, existing)) return fail(409, 'handle_taken');
    const fields = { email: address, password: await hashPassword(body.password), displayName: name, firstName: first, lastName: last, handle: wanted };
    // Registering again before verifying replaces the unverified account's details.
    const account = existing ? Object.assign(existing, fields) : store.add(fields);
    if (!store.sendCode(account, 'verify', address, lang(body.lang))) return TOO_MANY_CODES;
    return ok({ ok: true });
  });

  routes.set('POST /api/auth/resend', (req) => {
    const body = jsonObject(req);
    const address = email(body?.email);
    if (!address) return fail(400, 'bad_email');
    const account = store.byEmail(address);
    // Unknown or verified addresses get the same answer, so nobody learns which exist.
    if (account && !account.verified && !store.sendCode(account, 'verify', address, lang(body?.lang))) return TOO_MANY_CODES;
    return ok({ ok: true });
  });

  routes.set('POST /api/auth/verify', (req) => {
    const body = jsonObject(req);
    const account = store.byEmail(email(body?.email) ?? '');
    if (!account) return fail(404, 'not_found');
    if (account.verified) return fail(400, 'bad_code');
    const failure = codeFailure(store.checkCode(account, 'verify', body?.code));
    if (failure) return failure;
    account.verified = true;
    return signedIn(account);
  });

  routes.set('POST /api/auth/login', async (req) => {
    const body = jsonObject(req);
    const account = store.byEmail(email(body?.email) ?? '');
    if (!account) return BAD_LOGIN;
    if (store.locked(account)) return fail(429, 'locked');
    if (!(await checkPassword(body?.password, account.password))) {
      store.loginFailed(account);
      return BAD_LOGIN;
    }
    account.failedLogins = [];
    if (!account.verified) return fail(403, 'unverified');
    return signedIn(account);
  });

  routes.set('POST /api/auth/reset/request', (req) => {
    const body = jsonObject(req);
    const address = email(body?.email);
    if (!address) return fail(400, 'bad_email');
    const account = store.byEmail(address);
    if (account && !store.sendCode(account, 'reset', address, lang(body?.lang))) return TOO_MANY_CODES;
    return ok({ ok: true });
  });

  routes.set('POST /api/auth/reset', async (req) => {
    const body = jsonObject(req);
    const account = store.byEmail(email(body?.email) ?? '');
    if (!account) return fail(404, 'not_found');
    if (!strongPassword(body?.password)) return fail(400, 'weak_password');
    const failure = codeFailure(store.checkCode(account, 'reset', body?.code));
    if (failure) return failure;
    account.password = await hashPassword(body!.password as string);
    // The code proves the address as well as a verification would.
    account.verified = true;
    account.failedLogins = [];
    const reply = signedIn(account);
    store.endOtherSessions(account, (reply.json as { token: string }).token);
    return reply;
  });
}
