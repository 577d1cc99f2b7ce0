import { cleanup, fireEvent } from '@testing-library/react';
import { render } from '../testRender';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { textsFor } from '../../i18n';
import type { Account } from '../../account/useAccountService';
import type { HomeScreenProps } from './HomeScreen';
import { HomeScreen } from './HomeScreen';

const en = textsFor('en');
afterEach(cleanup);

function home(over: Partial<HomeScreenProps> = {}) {
  const onJoin = vi.fn();
  const props: HomeScreenProps = {
    name: 'Ada', setName: () => {}, account: {} as Account, onToast: () => {}, busy: false, error: null,
    onJoin, user: null, onAccount: () => {}, presetCode: null, ...over,
  };
  const view = render(<HomeScreen {...props} />);
  const [open, join] = [...view.container.querySelectorAll('form.action-card')];
  const input = (form: Element) => form.querySelector('input')!;
  const errors = () => [open, join].map((f) => f!.querySelector('.error')?.textContent ?? null);
  return { view, onJoin, open: open!, join: join!, input, errors, rerender: (o: Partial<HomeScreenProps>) => view.rerender(<HomeScreen {...props} {...o} />) };
}

describe('the home screen', () => {
  it.each([
    ['opens a room with the trimmed name', 'Ada', ' Den ', [[null, true, 'Den']], [null, null]],
    ['asks for a room name', 'Ada', '  ', [], [en.errRoomName, null]],
    ['asks for the nickname on the profile card, not here', ' ', 'Den', [], [null, null]],
  ])('%s', (_, name, room, joins, errors) => {
    const h = home({ name });
    fireEvent.change(h.input(h.open), { target: { value: room } });
    fireEvent.submit(h.open);
    expect(h.onJoin.mock.calls).toEqual(joins);
    expect(h.errors()).toEqual(errors);
  });

  it.each([
    ['joins with the code as shown and the microphone choice', 'qz7k2m wxyv3489', true, [['QZ7K2M-WXYV3489', false]], [null, null]],
    ['refuses 13 characters', 'QZ7K2M-WXYV348', false, [], [null, en.errCodeFull]],
  ])('%s', (_, typed, micOff, joins, errors) => {
    const h = home();
    fireEvent.change(h.input(h.join), { target: { value: typed } });
    if (micOff) fireEvent.click(h.view.container.querySelector('.mic-toggle input')!);
    fireEvent.submit(h.join);
    expect(h.onJoin.mock.calls).toEqual(joins);
    expect(h.errors()).toEqual(errors);
  });

  it('takes a code handed over while it is shown, over what was typed, and keeps the field when the code is cleared', () => {
    const h = home();
    fireEvent.change(h.input(h.join), { target: { value: 'qz7k2m' } });
    h.rerender({ presetCode: 'abcdefghjklmnp' });
    expect(h.input(h.join).value).toBe('ABCDEF-GHJKLMNP');
    h.rerender({ presetCode: null });
    expect(h.input(h.join).value).toBe('ABCDEF-GHJKLMNP');
    h.rerender({ presetCode: 'QZ7K2M-WXYV3489' });
    expect(h.input(h.join).value).toBe('QZ7K2M-WXYV3489');
  });

  it('shows the room error under the join card only, and errName nowhere but the profile card', () => {
    const h = home({ presetCode: 'abcdefghjklmnp', error: 'bad_invite_unknown' });
    expect(h.input(h.join).value).toBe('ABCDEF-GHJKLMNP');
    expect(h.errors()).toEqual([null, 'bad_invite_unknown']);
    h.rerender({ error: 'errName', name: '' });
    expect(h.errors()).toEqual([null, null]);
    expect(document.activeElement).toBe(h.view.container.querySelector('.profile-card .field-row input'));
    h.rerender({ busy: true, error: null });
    const buttons = [h.open, h.join].map((f) => f.querySelector('button')!);
    expect(buttons.map((b) => [b.disabled, b.textContent])).toEqual([[true, `${en.connecting}…`], [true, `${en.connecting}…`]]);
  });
});
