import { act, cleanup, fireEvent } from '@testing-library/react';
import { render } from '../testRender';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { User } from '../../account/sessionRecord';
import { ApiError } from '../../api/apiError';
import { textsFor } from '../../i18n';
import type { Account } from '../../account/useAccountService';
import { ProfileCard } from './ProfileCard';

const en = textsFor('en');
afterEach(cleanup);

/** The card over an account whose record changes as the service answers, like the real one. */
function signedIn(start: User, answers: { handle?: ApiError } = {}) {
  const toasts: string[] = [];
  let setUser!: (u: User) => void;
  let current = start;
  const account = {
    updateProfile: vi.fn(async ({ displayName }: { displayName: string }) => {
      current = { ...current, displayName };
      act(() => setUser(current));
      return current;
    }),
    setHandle: vi.fn(async (handle: string) => {
      if (answers.handle) throw answers.handle;
      current = { ...current, handle };
      act(() => setUser(current));
    }),
    uploadAvatar: vi.fn(async () => {}),
    removeAvatar: vi.fn(async () => {}),
  };
  function Owner() {
    const [user, set] = useState(start);
    setUser = set;
    return <ProfileCard user={user} account={account as unknown as Account} name="" setName={() => {}} nameMissing={false} onAccount={() => {}} onToast={(s) => toasts.push(s)} />;
  }
  const view = render(<Owner />);
  const q = <E extends Element>(s: string) => view.container.querySelector<E>(s);
  const [name, handle] = [q<HTMLInputElement>('.field-row .field:first-child input')!, q<HTMLInputElement>('.handle-row input')!];
  const save = q<HTMLButtonElement>('.pc-actions .btn.primary')!;
  return { account, toasts, name, handle, save, q, setUser: (u: User) => act(() => setUser(u)) };
}

describe('the profile card', () => {
  it('saves the name, then the handle; a refused handle stays as typed and the saved name stays', async () => {
    const card = signedIn({ id: 'u1', displayName: 'Ada', handle: 'ada' }, { handle: new ApiError('handle_taken', 409) });
    expect(card.save.disabled).toBe(true);
    fireEvent.change(card.name, { target: { value: ' Ada L ' } });
    fireEvent.change(card.handle, { target: { value: 'Bo_Taken!' } });
    expect(card.handle.value).toBe('bo_taken');
    await act(async () => fireEvent.submit(card.save.form!));
    expect(card.account.updateProfile).toHaveBeenCalledWith({ displayName: 'Ada L' });
    expect(card.account.setHandle).toHaveBeenCalledWith('bo_taken');
    expect([card.name.value, card.handle.value]).toEqual([' Ada L ', 'bo_taken']);
    expect(card.q('.error')?.textContent).toBe(en.errHandleTaken);
    expect(card.q('.photo-text b')?.textContent).toBe('Ada L');
    expect(card.toasts).toEqual([]);
  });

  it('sends only what changed, says so, and starts afresh for another record', async () => {
    const card = signedIn({ id: 'u1', displayName: 'Ada' });
    expect(card.q('.hint-line')?.textContent).toBe(en.handleNeeded);
    fireEvent.change(card.handle, { target: { value: 'ada_l' } });
    await act(async () => fireEvent.submit(card.save.form!));
    expect(card.account.updateProfile).not.toHaveBeenCalled();
    expect(card.toasts).toEqual([en.profileSaved]);
    expect(card.q('.hint-line')).toBeNull();
    expect(card.save.disabled).toBe(true);
    fireEvent.change(card.name, { target: { value: 'typed' } });
    card.setUser({ id: 'u2', displayName: 'Bo', handle: 'bo' });
    expect([card.name.value, card.handle.value]).toEqual(['Bo', 'bo']);
  });

  it.each([
    ['a blank name', '  ', 'errName', 0],
    ['a name the service refuses', 'Bad', 'errName', 1],
  ])('shows %s as errName', async (_, typed, key, calls) => {
    const card = signedIn({ id: 'u1', displayName: 'Ada', handle: 'ada' });
    if (calls) card.account.updateProfile.mockRejectedValueOnce(new ApiError('bad_name', 400));
    fireEvent.change(card.name, { target: { value: typed } });
    await act(async () => fireEvent.submit(card.save.form!));
    expect(card.account.updateProfile).toHaveBeenCalledTimes(calls);
    expect(card.q('.error')?.textContent).toBe(en[key as 'errName']);
    expect(card.name.value).toBe(typed);
  });

  it('for a guest: the nickname itself, marked and focused while missing; sign-in and sign-up', () => {
    const modes: string[] = [];
    const names: string[] = [];
    const draw = (missing: boolean, name = '') => (
      <ProfileCard user={null} account={{} as Account} name={name} setName={(n) => names.push(n)} nameMissing={missing} onAccount={(m) => modes.push(m)} onToast={() => {}} />
    );
    const view = render(draw(false));
    const input = view.container.querySelector<HTMLInputElement>('.field-row input')!;
    expect(view.container.querySelector('.profile-card.locked .photo-text b')?.textContent).toBe(en.guest);
    expect(document.activeElement).not.toBe(input);
    view.rerender(draw(true));
    expect(document.activeElement).toBe(input);
    expect(input.className).toBe('invalid');
    expect(view.container.querySelector('.error')?.textContent).toBe(en.errName);
    view.rerender(draw(true, ' Ada '));
    expect(input.className).toBe('');
    expect(view.container.querySelector('.error')).toBeNull();
    expect(view.container.querySelector('.avatar-lg.guest')?.textContent).toBe('AD');
    fireEvent.change(input, { target: { value: 'Bo' } });
    expect(names).toEqual(['Bo']);
    for (const b of view.container.querySelectorAll<HTMLButtonElement>('.pc-actions button')) fireEvent.click(b);
    expect(modes).toEqual(['login', 'register']);
  });
});
