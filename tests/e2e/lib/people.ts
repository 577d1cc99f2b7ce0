import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { PATIENCE_MS, until } from './patience.ts';
import { openWithWebModules } from './webModules.ts';

const ACCOUNT_ENTRY = fileURLToPath(new URL('../browser/pages/account.ts', import.meta.url));

export const PEOPLE_PASSWORD = 'social panels passphrase';

type Json = Record<string, any>;

/** One service call as a client makes it; the reply's status beside its body. */
export async function callApi(api: string, method: string, path: string, body?: unknown, token?: string): Promise<Json> {
  const headers: Record<string, string> = { 'content-type': 'application/json' };
  if (token) headers.authorization = `Bearer ${token}`;
  const res = await fetch(api + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  return { status: res.status, ...((await res.json().catch(() => ({}))) as Json) };
}

export interface Person {
  id: string;
  name: string;
  email: string;
  handle: string;
  token: string;
}

/** A verified account made through the service. */
export async function signedUpPerson(api: string, name: string, tag: string): Promise<Person> {
  const slug = `${name.normalize('NFD').replace(/[^a-z]/gi, '').toLowerCase()}_${tag}`;
  const email = `${slug}@example.test`;
  const registered = await callApi(api, 'POST', '/api/auth/register', { email, password: PEOPLE_PASSWORD, displayName: name, firstName: name, lastName: 'E2E', handle: slug });
  if (registered.status !== 200) throw new Error(`register ${email}: ${JSON.stringify(registered)}`);
  const mail = (await (await fetch(`${api}/__mail`)).json()) as Array<{ to: string; purpose: string; code: string }>;
  const code = mail.filter((m) => m.to === email && m.purpose === 'verify').at(-1)!.code;
  const verified = await callApi(api, 'POST', '/api/auth/verify', { email, code, cid: `c-e2e-${slug}` });
  if (verified.status !== 200) throw new Error(`verify ${email}: ${JSON.stringify(verified)}`);
  return { id: verified.user.id, name, email, handle: slug, token: verified.token };
}

/**
 * Signs the person in with "remember me" through the interface's own account wiring, on a page of
 * the interface's origin `web` that does not run the interface; returns the session and account
 * key it stored, which a reload of the interface (or another profile given them) starts signed in
 * with.
 */
export async function signInOnPage(page: Page, web: string, who: Person): Promise<Record<string, string>> {
  await openWithWebModules(page, web, ACCOUNT_ENTRY, 'accountPage', { alone: true });
  const failed = await page.evaluate(([e, p]) => (window as any).accountPage.login(e, p, true), [who.email, PEOPLE_PASSWORD] as const);
  if (failed) throw new Error(`sign-in of ${who.email}: ${JSON.stringify(failed)}`);
  return page.evaluate(() => ({ 'tw.session': localStorage.getItem('tw.session')!, 'tw.synckey': localStorage.getItem('tw.synckey')! }));
}

/** Makes two people friends through the service. */
export async function befriend(api: string, a: Person, b: Person): Promise<void> {
  const asked = await callApi(api, 'POST', '/api/friends/request', { to: b.handle }, a.token);
  const accepted = await callApi(api, 'POST', '/api/friends/accept', { id: asked.id }, b.token);
  if (accepted.status !== 200) throw new Error(`befriend ${a.name} and ${b.name}: ${JSON.stringify([asked, accepted])}`);
}

/** Waits until each person's interface has published its public key, as the friends loop does after sign-in. */
export async function keysPublished(api: string, people: Person[], timeoutMs = PATIENCE_MS): Promise<void> {
  for (const who of people) {
    await until(`${who.name} published a key`, async () => typeof (await callApi(api, 'GET', '/api/me', undefined, who.token)).user?.pubKey === 'string', timeoutMs);
  }
}
