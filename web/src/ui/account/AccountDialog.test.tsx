import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { render } from '../testRender';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../api/apiError';
import { textsFor } from '../../i18n';
import type { Account } from '../../account/useAccountService';
import type { AccountMode } from './AccountDialog';
import { AccountDialog } from './AccountDialog';

afterEach(cleanup);

const t = textsFor('en');
const ROOMS = [{ room: 'QZ7K2M', secret: 'WXYV3489', title: 'Den', lastJoined: 1 }];
const USER = { id: 'u1', displayName: 'Ada', firstName: 'Ada', lastName: 'L', handle: 'ada', email: 'ada@example.test' };

type Ops = Record<string, ReturnType<typeof vi.fn>>;

/** The dialog over an account whose operations all succeed unless `ops` says otherwise. */
function mount(mode: AccountMode, ops: Ops = {}, user: typeof USER | null = null) {
  const names = ['login', 'register', 'resend', 'verify', 'resetRequest', 'reset', 'requestPasswordCode', 'changePassword',
    'requestEmailCode', 'changeEmail', 'deleteAccount', 'updateProfile', 'setHandle', 'uploadAvatar', 'removeAvatar'];
  const account = { user, ...Object.fromEntries(names.map((n) => [n, ops[n] ?? vi.fn(async () => undefined)])) } as unknown as Account;
  const onClose = vi.fn();
  const onDone = vi.fn();
  render(<AccountDialog account={account} mode={mode} rooms={ROOMS} onClose={onClose} onDone={onDone} />);
  return { account: account as unknown as Ops, onClose, onDone };
}

const input = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, value: string) => fireEvent.change(input(label), { target: { value } });
const submit = async () => {
  await act(async () => {
    fireEvent.submit(document.querySelector('.modal form')!);
  });
};
const text = (selector: string) => document.querySelector(selector)?.textContent ?? null;
const refused = (code: string) => vi.fn(async () => Promise.reject(new ApiError(code, 400)));

describe('the account dialog', () => {
  it('switches between the tabs keeping what was typed and clearing the error', async () => {
    const { account } = mount('login', { login: refused('bad_login') });
    type(t.email, 'ada@example.test');
    type(t.password, 'secret words');
    await submit();
    expect(text('.error')).toBe(t.errBadLogin);
    fireEvent.click(screen.getByRole('button', { name: t.signUp }));
    expect(text('h2')).toBe(t.createAccount);
    expect(text('.error')).toBeNull();
    expect(input(t.email).value).toBe('ada@example.test');
    expect(input(t.password).value).toBe('secret words');
    expect(document.activeElement).toBe(input(t.firstName));
    fireEvent.click(screen.getByRole('button', { name: t.signIn }));
    expect(input(t.password).value).toBe('secret words');
    expect(account.login).toHaveBeenCalledWith('ada@example.test', 'secret words');
  });

  it('refuses mismatched passwords before any call, and registers without an empty handle', async () => {
    const { account } = mount('register');
    type(t.firstName, ' Ada ');
    type(t.lastName, 'L');
    type(t.displayName, ' Ada ');
    type(t.email, ' Ada@Example.TEST ');
    type(t.password, 'one passphrase');
    type(t.passwordConfirm, 'another passphrase');
    await submit();
    expect(text('.error')).toBe(t.errPasswordMatch);
    expect(account.register).not.toHaveBeenCalled();

    type(t.passwordConfirm, 'one passphrase');
    await submit();
    expect(account.register).toHaveBeenCalledWith({ email: 'ada@example.test', password: 'one passphrase', displayName: 'Ada', firstName: 'Ada', lastName: 'L' });
    expect(text('h2')).toBe(t.verifyTitle);
    expect(text('.lead')).toBe(t.codeSent.replace('{e}', 'ada@example.test'));
    expect(document.activeElement).toBe(input(t.verifyCode));
  });

  it('keeps only six digits in the code field, shown with a numeric keyboard', () => {
    mount('verify');
    const code = input(t.verifyCode);
    expect([code.className, code.inputMode, code.maxLength]).toEqual(['code', 'numeric', 6]);
    for (const [typed, kept] of [['12a 3', '123'], ['abc', ''], ['1234567', '123456']]) {
      type(t.verifyCode, typed!);
      expect(code.value).toBe(kept);
    }
  });

  it('asks for a code on an unverified sign-in and says it was sent only when it was', async () => {
    for (const [resend, lead, error] of [
      [vi.fn(async () => undefined), t.codeSent.replace('{e}', 'bo@example.test'), null],
      // Refused: no word of a code sent, yet the address it is for stays in sight.
      [refused('too_many_codes'), 'bo@example.test', t.errTooMany],
    ] as const) {
      const { account, onDone } = mount('login', { login: refused('unverified'), resend });
      type(t.email, 'Bo@example.test');
      type(t.password, 'typed for signing in');
      await submit();
      expect(account.resend).toHaveBeenCalledWith('bo@example.test');
      expect(text('h2')).toBe(t.verifyTitle);
      expect(text('.lead')).toBe(lead);
      expect(text('.error')).toBe(error);
      type(t.verifyCode, '123456');
      await submit();
      expect(account.verify).toHaveBeenCalledWith('bo@example.test', '123456', 'typed for signing in');
      expect(onDone).toHaveBeenCalledWith('login');
      cleanup();
    }
  });

  it('moves from forgot to reset with empty code and password fields, its lead naming the address', async () => {
    const { account, onDone } = mount('login');
    type(t.email, 'ada@example.test');
    type(t.password, 'the old one');
    fireEvent.click(screen.getByRole('button', { name: t.forgotPassword }));
    await submit();
    expect(account.resetRequest).toHaveBeenCalledWith('ada@example.test');
    expect(text('h2')).toBe(t.resetTitle);
    expect([input(t.verifyCode).value, input(t.passwordNew).value, input(t.passwordConfirm).value]).toEqual(['', '', '']);
    const lead = t.codeSent.replace('{e}', 'ada@example.test');
    expect(text('.lead')).toBe(lead);
    type(t.verifyCode, '654321');
    type(t.passwordNew, 'new words');
    type(t.passwordConfirm, 'new words');
    account.reset!.mockRejectedValueOnce(new ApiError('bad_code', 400));
    await submit();
    // The lead still names the address after a failed attempt; the info line never repeats it.
    expect([text('.lead'), text('.error'), text('.hint.info')]).toEqual([lead, t.errBadCode, null]);
    await submit();
    expect(account.reset).toHaveBeenLastCalledWith('ada@example.test', '654321', 'new words');
    expect(onDone).toHaveBeenCalledWith('login');
  });

  it('changes the password with a code and the saved rooms; a failed attempt empties the lead', async () => {
    const { account, onDone } = mount('password', {}, USER);
    type(t.passwordCurrent, 'present');
    type(t.passwordNew, 'future');
    type(t.passwordConfirm, 'future');
    await submit();
    expect(account.requestPasswordCode).toHaveBeenCalledWith('present');
    expect(text('.lead')).toBe(t.codeSent.replace('{e}', USER.email));
    type(t.verifyCode, '111111');
    account.changePassword!.mockRejectedValueOnce(new ApiError('expired', 400));
    await submit();
    expect([text('.lead'), text('.error')]).toEqual([null, t.errCodeExpired]);
    await submit();
    expect(account.changePassword).toHaveBeenLastCalledWith('present', 'future', '111111', ROOMS);
    expect(onDone).toHaveBeenCalledWith('password');
  });

  // A refused password is the sign-in's own only when signing in; a signed-in person is told it is
  // the current password, and an address in use is not an invitation to sign in.
  it.each<[string, AccountMode, string, string, [string, string][], typeof USER | null, string]>([
    ['signing in', 'login', 'login', 'bad_login', [[t.email, 'ada@example.test'], [t.password, 'wrong words']], null, 'Wrong e-mail or password.'],
    ['registering', 'register', 'register', 'email_taken', [[t.email, 'ada@example.test'], [t.password, 'words'], [t.passwordConfirm, 'words']], null, 'There is already an account with this e-mail. Sign in instead.'],
    ['changing the password', 'password', 'requestPasswordCode', 'bad_login', [[t.passwordCurrent, 'wrong words'], [t.passwordNew, 'future'], [t.passwordConfirm, 'future']], USER, 'Wrong password.'],
    ['deleting the account', 'delete', 'deleteAccount', 'bad_login', [[t.password, 'wrong words']], USER, 'Wrong password.'],
    ['changing the e-mail with a wrong password', 'email', 'requestEmailCode', 'bad_login', [[t.emailNew, 'bo@example.test'], [t.password, 'wrong words']], USER, 'Wrong password.'],
    ['changing to an address in use', 'email', 'requestEmailCode', 'email_taken', [[t.emailNew, 'bo@example.test'], [t.password, 'words']], USER, 'Another account already uses this e-mail.'],
  ])('%s (mode %s) says what is wrong', async (_, mode, op, code, typed, user, shown) => {
    mount(mode, { [op]: vi.fn(async () => Promise.reject(new ApiError(code, code === 'bad_login' ? 401 : 409))) }, user);
    for (const [label, value] of typed) type(label, value);
    await submit();
    expect(text('.error')).toBe(shown);
  });

  it('runs one operation at a time: submit and resend are disabled while it runs', async () => {
    let finish!: () => void;
    const { account } = mount('verify', { verify: vi.fn(() => new Promise<void>((r) => (finish = r))) });
    type(t.verifyCode, '123456');
    await submit();
    const button = document.querySelector<HTMLButtonElement>('button[type="submit"]')!;
    expect([button.disabled, button.textContent]).toEqual([true, '…']);
    expect(screen.getByRole<HTMLButtonElement>('button', { name: t.resendCode }).disabled).toBe(true);
    await submit();
    expect(account.verify).toHaveBeenCalledTimes(1);
    await act(async () => finish());
    expect(button.disabled).toBe(false);
  });

  it('saves the profile: a blank name is refused, an unchanged handle is not sent', async () => {
    const { account, onDone } = mount('profile', {}, USER);
    expect([input(t.displayName).value, input(t.yourHandle).value, input(t.firstName).value]).toEqual(['Ada', 'ada', 'Ada']);
    type(t.displayName, '  ');
    await submit();
    expect(text('.error')).toBe(t.errName);
    expect(account.updateProfile).not.toHaveBeenCalled();
    type(t.displayName, ' Ada K ');
    await submit();
    expect(account.updateProfile).toHaveBeenCalledWith({ displayName: 'Ada K', firstName: 'Ada', lastName: 'L' });
    expect(account.setHandle).not.toHaveBeenCalled();
    type(t.yourHandle, 'Ada.K');
    await submit();
    expect(account.setHandle).toHaveBeenCalledWith('adak');
    expect(onDone).toHaveBeenCalledWith('profile');
  });

  it('closes on Escape, the close buttons and the backdrop, but not for a click inside', () => {
    const { onClose } = mount('login');
    fireEvent.click(document.querySelector('.modal h2')!);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.click(document.querySelector('.modal-backdrop')!);
    for (const button of screen.getAllByRole('button', { name: t.close })) fireEvent.click(button);
    expect(onClose).toHaveBeenCalledTimes(4);
  });

  it('leaves the profile open when Escape or a backdrop click closes the crop dialog over it', async () => {
    for (const close of [
      () => fireEvent.keyDown(document.activeElement ?? window, { key: 'Escape' }),
      () => fireEvent.click(document.querySelectorAll('.modal-backdrop')[1]!),
    ]) {
      const { onClose } = mount('profile', {}, USER);
      type(t.displayName, 'Unsaved');
      const file = new File(['x'], 'me.png', { type: 'image/png' });
      fireEvent.change(document.querySelector('input[type="file"]')!, { target: { files: [file] } });
      expect(document.querySelector('.crop-modal')).not.toBeNull();
      close();
      expect(document.querySelector('.crop-modal')).toBeNull();
      expect(onClose).not.toHaveBeenCalled();
      expect(input(t.displayName).value).toBe('Unsaved');
      fireEvent.keyDown(window, { key: 'Escape' });
      expect(onClose).toHaveBeenCalledTimes(1);
      cleanup();
    }
  });
});
