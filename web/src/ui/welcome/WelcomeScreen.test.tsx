import { act, cleanup, fireEvent } from '@testing-library/react';
import { render } from '../testRender';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../api/apiError';
import { textsFor } from '../../i18n';
import type { Account } from '../../account/useAccountService';
import { WelcomeScreen } from './WelcomeScreen';

const en = textsFor('en');
beforeEach(() => localStorage.clear());
afterEach(cleanup);

function welcome(login: (email: string, password: string, remember: boolean) => Promise<unknown>) {
  const calls: string[] = [];
  const account = { login: vi.fn(login) } as unknown as Account;
  const view = render(
    <WelcomeScreen lang="en" setLang={(l) => calls.push(`lang ${l}`)} account={account} onGuest={() => calls.push('guest')} onAccount={(m) => calls.push(m)} onSignedIn={() => calls.push('signed in')} />,
  );
  const q = <E extends Element>(s: string) => view.container.querySelector<E>(s)!;
  return { account, calls, q, email: q<HTMLInputElement>('input[type=email]'), password: q<HTMLInputElement>('input[type=password]'), remember: q<HTMLInputElement>('.remember input'), submit: q<HTMLButtonElement>('button[type=submit]') };
}

describe('the welcome screen', () => {
  it.each([
    ['nothing stored', {}, '', true],
    ['the last e-mail, not remembered', { 'tw.lastEmail': 'a@b.c', 'tw.remember': '0' }, 'a@b.c', false],
    ['remembered', { 'tw.remember': '1' }, '', true],
  ])('starts from %s', (_, stored, email, remember) => {
    for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
    const w = welcome(async () => ({}));
    expect([w.email.value, w.remember.checked]).toEqual([email, remember]);
  });

  it('signs in once with the e-mail trimmed and lower-cased and the password as typed', async () => {
    let finish!: () => void;
    const w = welcome(() => new Promise<void>((r) => (finish = r)));
    fireEvent.change(w.email, { target: { value: '   ' } });
    fireEvent.change(w.password, { target: { value: ' pw ' } });
    expect(w.submit.disabled).toBe(true);
    fireEvent.change(w.email, { target: { value: ' Ann@X.io ' } });
    fireEvent.click(w.remember);
    expect(w.submit.disabled).toBe(false);
    fireEvent.submit(w.submit.form!);
    expect([w.submit.disabled, w.submit.textContent]).toEqual([true, '…']);
    fireEvent.submit(w.submit.form!);
    await act(async () => finish());
    expect((w.account.login as ReturnType<typeof vi.fn>).mock.calls).toEqual([['ann@x.io', ' pw ', false]]);
    expect(w.calls).toEqual(['signed in']);
  });

  it.each([
    ['bad_login', en.errBadLogin, []],
    ['locked', en.errLocked, []],
    ['rate_limited', en.errLocked, []],
    ['server_error', en.errNetwork, []],
    ['unverified', null, ['login']],
  ])('maps %s', async (code, text, calls) => {
    const w = welcome(async () => Promise.reject(new ApiError(code, 400)));
    fireEvent.change(w.email, { target: { value: 'a@b.c' } });
    fireEvent.change(w.password, { target: { value: 'pw' } });
    await act(async () => fireEvent.submit(w.submit.form!));
    expect(w.q('.error')?.textContent ?? null).toBe(text);
    expect(w.calls).toEqual(calls);
    expect([w.email.value, w.password.value, w.submit.disabled]).toEqual(['a@b.c', 'pw', false]);
  });

  it('hands on the language, the guest, the new account and the forgotten password', () => {
    const w = welcome(async () => ({}));
    for (const s of ['.welcome-lang button:first-child', '.welcome-lang button:last-child', '.btn.ghost', 'form .btn:not([type=submit])', 'form .link']) fireEvent.click(w.q(s));
    expect(w.calls).toEqual(['lang tr', 'lang en', 'guest', 'register', 'forgot']);
    expect(w.q('.welcome-lang .on').textContent).toBe('EN');
    expect(w.q('.welcome-foot').textContent).toBe('v0.1.63');
  });
});
