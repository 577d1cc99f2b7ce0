import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { render } from '../testRender';
import { afterEach, describe, expect, it } from 'vitest';
import { textsFor } from '../../i18n';
import type { RoomSurface } from '../../room/useRoomController';
import { ACCENTS } from '../look/tints';
import type { SettingsDialogProps } from './SettingsDialog';
import { SettingsDialog } from './SettingsDialog';

afterEach(cleanup);

const t = textsFor('en');
const device = (deviceId: string, label: string) => ({ deviceId, label }) as MediaDeviceInfo;

function mount(over: Partial<SettingsDialogProps> = {}, room: Partial<RoomSurface> = {}) {
  const calls: string[] = [];
  const log = (name: string) => (...args: unknown[]) => void calls.push([name, ...args].join(' '));
  const props: SettingsDialogProps = {
    room: {
      devices: { inputs: [device('default', 'Default'), device('m1', 'Desk mic')], outputs: [device('s1', 'Speakers')] },
      micId: 'm1',
      speakerId: '',
      setMic: log('setMic'),
      setSpeaker: log('setSpeaker'),
      refreshDevices: log('refreshDevices'),
      pttKey: 'F8',
      ...room,
    } as RoomSurface,
    autostart: { supported: false, enabled: null, toggle: async () => void calls.push('toggle') },
    accent: 'lime',
    setAccent: log('setAccent'),
    theme: 'dark',
    setTheme: log('setTheme'),
    bg: 'navy',
    setBg: log('setBg'),
    onClose: log('close'),
    user: null,
    onAccount: log('account'),
    onSignOut: log('signOut'),
    onReport: log('report'),
    ...over,
  };
  const view = render(<SettingsDialog {...props} />);
  const redraw = (changed: Partial<RoomSurface>) => view.rerender(<SettingsDialog {...props} room={{ ...props.room, ...changed }} />);
  return Object.assign(calls, { redraw });
}

const buttons = (selector: string) => [...document.querySelectorAll<HTMLButtonElement>(selector)];

describe('the settings dialog', () => {
  it('reads the devices again when it opens and shows the chosen ones, an unknown choice as the system default', () => {
    const calls = mount({}, { micId: 'gone' });
    // The room changes while the dialog is open: its functions are new, the reading is not repeated.
    calls.redraw({ refreshDevices: () => void calls.push('again') });
    expect([...calls]).toEqual(['refreshDevices']);
    expect(screen.getByRole('button', { name: t.micDevice }).textContent).toBe(t.systemDefault);
    expect(screen.getByRole('button', { name: t.speakerDevice }).textContent).toBe(t.systemDefault);
    expect(document.querySelector('.set-note')).toBeNull();
    expect(document.querySelector('.kbd.set-kbd')?.textContent).toBe('F8');
  });

  it('names unlabelled microphones by position and shows the device hint', () => {
    mount({}, { devices: { inputs: [device('a', ''), device('b', '')], outputs: [] }, micId: 'b' });
    expect(screen.getByRole('button', { name: t.micDevice }).textContent).toBe(`${t.micDevice} 2`);
    expect(document.querySelector('.set-note')?.textContent).toBe(t.deviceHint);
  });

  it.each([
    ['a guest', null, [['btn sm', t.signIn, 'account login'], ['btn sm on', t.signUp, 'account register'], ['btn sm', t.leaveGuest, 'signOut']], false],
    ['a user', { id: 'u', displayName: 'Ada Lovelace', email: 'ada@example.test' }, [['btn sm on', t.editProfile, 'account profile'], ['btn sm', t.changePassword, 'account password'], ['btn sm', t.signOut, 'signOut']], true],
  ] as const)('offers %s the account actions', (_, user, expected, deletable) => {
    const calls = mount({ user });
    expect(document.querySelector('.account-card .avatar-lg')?.textContent).toBe(user ? 'AL' : '?');
    expect(document.querySelector('.acc-text')?.textContent).toBe(user ? 'Ada Lovelaceada@example.test' : t.guest + t.guestHint);
    const actions = buttons('.acc-actions button');
    expect(actions.map((b) => [b.className, b.textContent])).toEqual(expected.map(([c, l]) => [c, l]));
    for (const b of actions) fireEvent.click(b);
    expect(calls.slice(1)).toEqual(expected.map(([, , call]) => call));
    expect(screen.queryByRole('button', { name: t.deleteAccount }) !== null).toBe(deletable);
  });

  it('sets the theme, the accent and the background; the chosen swatch carries the check mark', () => {
    const calls = mount({ accent: 'violet', bg: 'gray' });
    const radios = screen.getAllByRole('radio');
    expect(radios.map((r) => [r.textContent, r.getAttribute('aria-checked'), r.className])).toEqual([[t.themeDark, 'true', 'on'], [t.themeLight, 'false', '']]);
    fireEvent.click(radios[1]!);
    const accents = buttons('.swatch:not(.dark)');
    expect(accents.map((b) => b.title)).toEqual(ACCENTS.map((a) => t[a.labelKey]));
    expect(accents.filter((b) => b.querySelector('svg')).map((b) => [b.className, b.style.getPropertyValue('--sw')])).toEqual([['swatch on', '#8b7bff']]);
    expect(document.querySelector('.swatch.on path')?.getAttribute('stroke')).toBe('#111');
    expect(document.querySelector('.swatch.dark.on path')?.getAttribute('stroke')).toBeNull();
    expect(buttons('.swatch.dark')).toHaveLength(11);
    fireEvent.click(accents[3]!);
    fireEvent.click(buttons('.swatch.dark')[0]!);
    expect(calls.slice(1)).toEqual(['setTheme light', 'setAccent blue', 'setBg navy']);
  });

  it('shows the start-with-the-system switch only where it is supported, toggled by click, Enter and Space', () => {
    mount();
    expect(screen.queryByRole('switch')).toBeNull();
    cleanup();
    const calls = mount({ autostart: { supported: true, enabled: true, toggle: async () => void calls.push('toggle') } });
    const sw = screen.getByRole('switch');
    expect([sw.getAttribute('aria-checked'), sw.className, sw.tabIndex]).toEqual(['true', 'switch on', 0]);
    fireEvent.click(sw);
    fireEvent.keyDown(sw, { key: 'Enter' });
    fireEvent.keyDown(sw, { key: ' ' });
    fireEvent.keyDown(sw, { key: 'a' });
    expect(calls.filter((c) => c === 'toggle')).toHaveLength(3);
  });

  it('shows the version, reaches the bug report, and closes on Escape, the close button and the backdrop only', () => {
    const calls = mount();
    expect(document.querySelector('.set-value')?.textContent).toBe('v0.1.63');
    fireEvent.click(screen.getByRole('button', { name: t.reportBug }));
    fireEvent.click(document.querySelector('.modal.settings h3')!);
    expect([...calls]).toEqual(['refreshDevices', 'report']);
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.click(screen.getByRole('button', { name: t.close }));
    fireEvent.click(document.querySelector('.modal-backdrop')!);
    expect(calls.filter((c) => c === 'close')).toHaveLength(3);
  });

  it('closes an open device list together with itself on Escape', () => {
    const calls = mount();
    fireEvent.click(screen.getByRole('button', { name: t.micDevice }));
    expect(screen.getByRole('listbox')).toBeTruthy();
    act(() => void fireEvent.keyDown(window, { key: 'Escape' }));
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(calls).toContain('close');
  });
});
