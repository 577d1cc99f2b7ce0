import { cleanup, fireEvent } from '@testing-library/react';
import { render } from '../testRender';
import { afterEach, describe, expect, it } from 'vitest';
import type { MenuItem } from '../common';
import type { TopBarProps } from './TopBar';
import { TopBar } from './TopBar';

afterEach(cleanup);


function baseProps(log: unknown[][] = [], onMenu: TopBarProps['onMenu'] = () => {}): TopBarProps {
  const note = (name: string) => (...args: unknown[]) => void log.push([name, ...args]);
  return {
    lang: 'en', setLang: note('lang'), title: 'Lounge', status: 'connected', name: 'ada lovelace', signedIn: true,
    avatar: null, onSettings: note('settings'), pending: 2, onBell: note('bell'), onAccount: note('account'),
    onSignOut: note('signOut'), onMenu, view: 'room',
    inRoom: true, dmTabs: [], dmWith: null, onOpenDm: note('open'), onCloseDm: note('closeDm'), onView: note('view'),
    onFriends: note('friends'), onProfile: note('profile'),
  };
}

function mount(over: Partial<TopBarProps> = {}) {
  const log: unknown[][] = [];
  let menu: { anchor: unknown; items: readonly MenuItem[]; title?: string } | null = null;
  render(<TopBar {...baseProps(log, (anchor, items, title) => (menu = { anchor, items, title }))} {...over} />);
  return { log, menu: () => menu };
}

const q = (selector: string) => document.querySelector(selector);
const texts = (selector: string) => [...document.querySelectorAll(selector)].map((e) => e.textContent);

describe('the top bar', () => {
  it.each([
    ['a signed-in two-word name', { name: 'ada lovelace', signedIn: true }, 'chip-av', 'AL', 'ada lovelace'],
    ['a guest with one word', { name: ' ada ', signedIn: false }, 'chip-av guest', 'AD', 'adaGuest'],
    ['a guest without a name', { name: '  ', signedIn: false }, 'chip-av guest', '?', 'GuestGuest'],
    ['a name starting with an emoji', { name: '🦊 fox', signedIn: true }, 'chip-av', '🦊F', '🦊 fox'],
  ])('draws the chip for %s', (_, over, avClass, initials, chipName) => {
    mount(over);
    expect([q('.chip-av')!.className, q('.chip-av')!.textContent, q('.chip-name')!.textContent]).toEqual([avClass, initials, chipName]);
  });

  it('shows the chip open while its own menu is the open one, and only then', () => {
    let opened: readonly MenuItem[] = [];
    const props: Partial<TopBarProps> = { onMenu: (_anchor, items) => void (opened = items) };
    const { rerender } = render(<TopBar {...baseProps()} {...props} />);
    const chip = () => q('.user-chip')!.className;
    expect(chip()).toBe('user-chip');
    fireEvent.click(q('.user-chip')!);
    rerender(<TopBar {...baseProps()} {...props} openMenuItems={opened} />);
    expect(chip()).toBe('user-chip open');
    rerender(<TopBar {...baseProps()} {...props} openMenuItems={[{ label: 'a peer menu' }]} />);
    expect(chip()).toBe('user-chip');
    rerender(<TopBar {...baseProps()} {...props} openMenuItems={null} />);
    expect(chip()).toBe('user-chip');
  });

  it('draws the avatar picture in place of the initials', () => {
    mount({ avatar: 'https://cdn.test/a.webp' });
    expect(q('.chip-av > img')!.getAttribute('src')).toBe('https://cdn.test/a.webp');
    expect(q('.chip-av')!.textContent).toBe('');
  });

  it.each([
    ['signed in', true, [['Edit profile', 'account', 'profile'], ['Settings', 'settings'], ['sep'], ['Sign out', 'danger', 'signOut']]],
    ['a guest', false, [['Sign in', 'account', 'login'], ['Sign up', 'account', 'register'], ['Settings', 'settings'], ['sep'], ['Leave guest mode', 'signOut']]],
  ])('opens the account menu at the chip, %s', (_, signedIn, want) => {
    const { log, menu } = mount({ signedIn });
    fireEvent.click(q('.user-chip')!);
    const open = menu()!;
    expect(open.title).toBeUndefined();
    expect(Object.keys(open.anchor as object).sort()).toEqual(['bottom', 'height', 'left', 'right', 'top', 'width']);
    const got = open.items.map((item) => {
      if (item.sep) return ['sep'];
      log.length = 0;
      item.onClick!();
      return [item.label, ...(item.danger ? ['danger'] : []), ...log[0]!];
    });
    expect(got).toEqual(want);
  });

  it.each([
    ['signed out', null, null, null],
    ['nothing pending', 0, 'bell', null],
    ['two pending', 2, 'bell on', '2'],
  ])('shows the bell %s', (_, pending, bellClass, count) => {
    mount({ pending });
    expect([q('.bell')?.className ?? null, q('.bell b')?.textContent ?? null]).toEqual([bellClass, count]);
  });

  it.each([
    ['connected', true, 'status-dot', 'In the room', 'status-dot'],
    ['reconnecting', true, 'status-dot warn', 'Reconnecting…', 'status-dot warn'],
    ['connecting', false, null, 'Connecting', 'status-dot warn'],
    ['idle', false, null, 'Ready to join', 'status-dot off'],
  ])('marks the room tab and the chip while %s', (status, inRoom, tabDot, chipTitle, chipDot) => {
    mount({ status, inRoom });
    const tab = q('.topnav:not(.side) > button:nth-child(2)');
    expect([tab?.querySelector('i')?.className ?? null, q('.user-chip')!.getAttribute('title'), q('.user-chip > i')!.className]).toEqual([
      tabDot, chipTitle, chipDot,
    ]);
  });

  it('navigates: lobby, the room (named or not), the conversation tabs and their close parts', () => {
    const { log } = mount({
      title: '',
      view: 'dm',
      dmTabs: [{ id: 'f1', name: 'Grace', unread: 3 }, { id: 'f2', name: '…', unread: 0 }],
      dmWith: 'f2',
    });
    expect(texts('.topnav:not(.side) > button')).toEqual(['Lobby', 'Game room']);
    expect([...document.querySelectorAll('.topnav > .tab')].map((tab) => [tab.className, tab.getAttribute('title'), tab.querySelector('.tab-unread')?.textContent ?? null])).toEqual([
      ['tab', 'Grace', '3'],
      ['tab on', '…', null],
    ]);
    for (const el of [...document.querySelectorAll('.topnav button')]) fireEvent.click(el);
    expect(log).toEqual([['view', 'home'], ['view', 'room'], ['open', 'f1'], ['closeDm', 'f1'], ['open', 'f2'], ['closeDm', 'f2'], ['friends'], ['profile']]);
  });

  it('switches the language and marks the current one', () => {
    const { log } = mount({ lang: 'tr' });
    expect([...document.querySelectorAll('.lang button')].map((b) => [b.textContent, b.className])).toEqual([['TR', 'on'], ['EN', '']]);
    for (const b of [...document.querySelectorAll('.lang button')]) fireEvent.click(b);
    fireEvent.click(q('.topbar-right > .icon-only')!);
    fireEvent.click(q('.bell')!);
    expect(log).toEqual([['lang', 'tr'], ['lang', 'en'], ['settings'], ['bell']]);
  });
});
