import { act, cleanup, fireEvent, render, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createAccountService, SESSION_LOST_EVENT } from '../../account/accountService';
import { createSavedRooms } from '../../account/savedRooms';
import { fakeAccountWorld, type Route } from '../../account/testService';
import { fakeDeps, hostDeps } from '../../room/testController';
import { DirectMessages } from '../../social/directMessages';
import type { WireMessage } from '../../social/dmMessages';
import { DmShare } from '../../social/dmShare';
import type { Friend } from '../../social/friendLists';
import { fakeFriendsWorld } from '../../social/testFriends';
import { AppShell } from './AppShell';
import type { AccountDialogProps } from '../account/AccountDialog';
import type { SidebarProps } from '../frame/Sidebar';
import type { TopBarProps } from '../frame/TopBar';
import type { HomeScreenProps } from '../home/HomeScreen';
import type { RoomViewProps } from '../room/RoomView';
import type { WelcomeScreenProps } from '../welcome/WelcomeScreen';
import type { ShellServices } from './services';

// The panels are built on their own; here each one only hands the shell's inputs to the test.
const seen = vi.hoisted(() => {
  const seen = {
    props: {} as Record<string, unknown>,
    capture: (names: readonly string[]) => Object.fromEntries(names.map((name) => [name, (p: unknown) => ((seen.props[name] = p), null)])),
  };
  return seen;
});
vi.mock('../room/RoomView', () => seen.capture(['RoomView']));
vi.mock('../frame', async (original) => {
  const real = await original<typeof import('../frame')>();
  return { ...real, ...seen.capture(['TopBar', 'Sidebar']) };
});
vi.mock('../home/HomeScreen', () => ({
  HomeScreen: (p: unknown) => ((seen.props.HomeScreen = p), null),
}));
vi.mock('../welcome/WelcomeScreen', () => ({
  WelcomeScreen: (p: unknown) => ((seen.props.WelcomeScreen = p), null),
}));
vi.mock('../account/AccountDialog', () => ({
  AccountDialog: (props: unknown) => {
    seen.props.AccountDialog = props;
    return null;
  },
}));
interface Captured {
  WelcomeScreen: WelcomeScreenProps;
  TopBar: TopBarProps;
  Sidebar: SidebarProps;
  HomeScreen: HomeScreenProps;
  RoomView: RoomViewProps;
  AccountDialog: AccountDialogProps;
}
/** The inputs a panel was last drawn with. */
const props = <K extends keyof Captured>(name: K) => seen.props[name] as Captured[K];

const USER = { id: 'u1', displayName: 'Ada', syncSalt: 'salt' };

/** The shell over a fake service, a fake room and the given local storage; `signedIn` stores a session first. */
function shell(
  options: {
    stored?: Record<string, string>;
    signedIn?: boolean;
    routes?: Record<string, Route>;
    language?: string;
    polled?: WireMessage[];
    friends?: () => Friend[];
  } = {},
) {
  const order: string[] = [];
  const copies: string[] = [];
  let polls = 0;
  const world = fakeAccountWorld({
    'GET /api/me': () => [200, { user: USER }],
    'POST /api/me/logout': () => [200, {}],
    ...options.routes,
  });
  for (const [k, v] of Object.entries(options.stored ?? {})) world.local.setItem(k, v);
  if (options.signedIn) world.sessions.saveSession({ token: 't1', user: USER, syncVer: 0 });
  const room = fakeDeps();
  const friends = fakeFriendsWorld({ 'GET /api/friends': () => [200, { friends: options.friends?.() ?? [] }] });
  const never = () => new Promise<never>(() => {});
  const services: ShellServices = {
    account: createAccountService({
      client: world.client,
      sessions: world.sessions,
      keyHolder: world.keyHolder,
      local: world.local,
      clientId: () => 'c1',
      lang: () => 'en',
      sessionLost: () => window.dispatchEvent(new Event(SESSION_LOST_EVENT)),
      avatars: { square128: never, waitForLoad: never },
    }),
    savedRooms: createSavedRooms({ local: world.local, now: () => 1000 }),
    roomDeps: () => hostDeps(room.deps),
    friends: friends.service,
    directMessages: new DirectMessages<Friend>({
      // The first poll brings the given messages; later ones never answer.
      api: { history: never, read: never, remove: never, send: never, poll: (since) => (polls++ ? never() : Promise.resolve({ now: since, messages: options.polled ?? [], unread: new Map() })) },
      ownPrivateKey: async () => null,
      pairKey: never,
      now: () => 0,
      setTimeout: () => 0,
    }),
    dmShare: new DmShare({ requestShareToken: never, ownPrivateKey: async () => null, pairSecret: never, loadKit: never }),
    report: () => {},
    openForUser: async () => null,
    copyText: async (text) => void copies.push(text),
    ping: () => void order.push('ping'),
    storage: world.local,
    systemLanguage: options.language ?? 'en-GB',
    isDesktop: false,
    document,
    window,
  };
  const me = world.routes['GET /api/me']!;
  world.routes['GET /api/me'] = (body) => (order.push('me'), me(body));
  const view = render(<AppShell services={services} />);
  const shellDiv = () => view.container.querySelector('.shell')!;
  const toast = () => view.container.querySelector('.toast')?.textContent ?? null;
  const settle = () => act(async () => {});
  return { world, friends, room, order, copies, view, shellDiv, toast, settle };
}

afterEach(() => {
  cleanup();
  seen.props = {};
});

describe('the application shell', () => {
  it('writes its choices on the first start in Turkish, but no guest name', async () => {
    const s = shell({ language: 'tr-TR' });
    await s.settle();
    const stored = Object.fromEntries([...s.world.local.data].filter(([k]) => !k.startsWith('tw.rooms')));
    expect(stored).toEqual({ 'tw.lang': '"tr"', 'tw.guest': 'false', 'tw.pttKey': '"F8"', 'tw.noise': 'true' });
    expect(s.shellDiv().className).toBe('shell welcome-shell');
    expect(props('WelcomeScreen').lang).toBe('tr');
  });

  it('starts with every stored value broken, reading each as its default', async () => {
    const broken = { 'tw.lang': 'tr', 'tw.guest': '"yes"', 'tw.guestName': '42', 'tw.pttKey': '{"k":1}', 'tw.noise': '[', 'tw.rooms': '{', 'tw.dmTabs.u1': '7' };
    const s = shell({ stored: broken, signedIn: true });
    await s.settle();
    expect(s.shellDiv().getAttribute('data-view')).toBe('home');
    expect(props('HomeScreen')).toMatchObject({ name: 'Ada', error: null });
    expect(props('TopBar')).toMatchObject({ lang: 'en', dmTabs: [], name: 'Ada' });
    expect(s.world.local.getItem('tw.lang')).toBe('"en"');
    expect([s.world.local.getItem('tw.pttKey'), s.world.local.getItem('tw.noise')]).toEqual(['"F8"', 'true']);
  });

  it('pings once before the session check, and a rejected session shows the welcome screen', async () => {
    const s = shell({ signedIn: true, stored: { 'tw.guest': 'true' }, routes: { 'GET /api/me': () => [401, { error: 'unauthorized' }] } });
    expect(s.shellDiv().getAttribute('data-view')).toBe('home');
    await s.settle();
    expect(s.order).toEqual(['ping', 'me']);
    expect(s.shellDiv().getAttribute('data-view')).toBe('welcome');
    expect(s.world.local.getItem('tw.guest')).toBe('false');
  });

  it('continues as a guest, and takes the guest name only from the home screen', async () => {
    const s = shell({ stored: { 'tw.guestName': '"Bo"' } });
    await s.settle();
    act(() => props('WelcomeScreen').onGuest());
    expect(s.shellDiv().getAttribute('data-view')).toBe('home');
    expect(s.world.local.getItem('tw.guest')).toBe('true');
    expect(props('HomeScreen').name).toBe('Bo');
    act(() => props('HomeScreen').setName('Cem'));
    expect([props('HomeScreen').name, props('TopBar').name, s.world.local.getItem('tw.guestName')]).toEqual(['Cem', 'Cem', '"Cem"']);
  });

  it('opens the room view for a joined room, and signing out leaves the room before the session ends', async () => {
    let disconnectsAtLogout = -1;
    const s = shell({ signedIn: true, routes: { 'POST /api/me/logout': () => ((disconnectsAtLogout = s.room.lastRoom().disconnects), [200, {}]) } });
    await s.settle();
    await act(async () => props('HomeScreen').onJoin(null, true, '  '));
    expect(s.shellDiv().getAttribute('data-view')).toBe('room');
    expect(props('RoomView').max).toBe(6);
    // A blank title opens the room under the default one; the list keeps the title the service gave.
    expect(s.room.log.filter((l) => l.startsWith('create '))).toEqual([expect.stringMatching(/^create Game room /)]);
    expect(props('Sidebar').rooms.map((r) => [r.room, r.title])).toEqual([['NEWRMX', 'Den']]);
    await act(async () => props('TopBar').onSignOut());
    expect(disconnectsAtLogout).toBe(1);
    expect(s.world.sessions.loadSession()).toBeNull();
    expect(s.shellDiv().getAttribute('data-view')).toBe('welcome');
  });

  it.each([
    ['email', 'Your e-mail address was changed.'],
    ['login', 'Welcome, Ada'],
    ['password', 'Your password was changed.'],
    ['delete', 'Your account was deleted.'],
    ['profile', 'Profile saved.'],
    ['register', null],
  ])('answers the account dialog finishing %s', async (mode, toast) => {
    const s = shell({ signedIn: true });
    await s.settle();
    act(() => props('TopBar').onAccount('login'));
    act(() => props('AccountDialog').onDone(mode));
    expect(s.toast()).toBe(toast);
  });

  it('shows a lost session on the welcome screen, and greets a sign-in there by the name of the account', async () => {
    const s = shell({
      stored: { 'tw.guest': 'true' },
      routes: { 'POST /api/auth/login': () => [200, { token: 't2', user: { ...USER, displayName: 'Deniz' } }] },
    });
    await s.settle();
    act(() => window.dispatchEvent(new Event(SESSION_LOST_EVENT)));
    expect(s.shellDiv().getAttribute('data-view')).toBe('welcome');
    const welcome = props('WelcomeScreen');
    await act(() => welcome.account.login('deniz@example.test', 'a passphrase', true).then(() => undefined));
    act(() => welcome.onSignedIn());
    expect(s.toast()).toBe('Welcome, Deniz');
  });
});

describe('the menus and confirmations of the shell', () => {
  it('adds a tab for a message from someone outside the friend list, without turning to it', async () => {
    const polled = [{ id: 'm1', from: 'stranger', to: 'u1', ts: 1, read: false, iv: 'AAAA', body: 'AAAA' }];
    const s = shell({ signedIn: true, polled });
    await vi.waitFor(() => expect(props('TopBar').dmTabs).toEqual([{ id: 'stranger', name: '…', unread: 0 }]));
    expect(props('TopBar').view).toBe('home');
    expect(s.toast()).toBeNull();
  });

  it("opens a saved room's menu from the sidebar and copies its code", async () => {
    const s = shell({ stored: { 'tw.guest': 'true' } });
    await s.settle();
    act(() => props('Sidebar').onRoomMenu({ clientX: 10, clientY: 10 }, { room: 'AAAAAA', secret: 'SECRETAA', title: 'Den' }));
    const menu = within(s.view.container.querySelector<HTMLElement>('.menu.ctx')!);
    expect(menu.getByText('Den').className).toContain('ctx-title');
    await act(async () => fireEvent.click(menu.getByText('Copy code')));
    expect(s.copies).toEqual(['AAAAAA-SECRETAA']);
    expect(s.toast()).toBe('Copied.');
    expect(s.view.container.querySelector('.menu.ctx')).toBeNull();
  });

  it('asks before closing a conversation tab, naming the friend, and closes it at once when confirmed', async () => {
    const bo: Friend = { id: 'f9', fid: 'r9', displayName: 'Bo', online: true };
    const s = shell({ signedIn: true, stored: { 'tw.dmTabs.u1': '["f9"]' }, friends: () => [bo] });
    await vi.waitFor(() => expect(props('TopBar').dmTabs).toEqual([{ id: 'f9', name: 'Bo', unread: 0 }]));
    act(() => props('TopBar').onCloseDm('f9'));
    const dialog = within(s.view.container.querySelector<HTMLElement>('.modal.confirm')!);
    expect(s.view.container.querySelector('.modal.confirm p')?.textContent).toBe('The conversation with Bo will be deleted on this side. Continue?');
    act(() => fireEvent.click(dialog.getByText('Delete chat')));
    expect(props('TopBar').dmTabs).toEqual([]);
    expect(s.world.local.getItem('tw.dmTabs.u1')).toBe('[]');
    expect(s.view.container.querySelector('.modal.confirm')).toBeNull();
  });

  it('draws its own dialogs in the stored language, and in the one chosen later', async () => {
    const bo: Friend = { id: 'f9', fid: 'r9', displayName: 'Bo', online: true };
    const s = shell({ signedIn: true, stored: { 'tw.lang': '"tr"', 'tw.dmTabs.u1': '["f9"]' }, friends: () => [bo] });
    await vi.waitFor(() => expect(props('TopBar').dmTabs).toEqual([{ id: 'f9', name: 'Bo', unread: 0 }]));
    act(() => props('TopBar').onCloseDm('f9'));
    const cancel = () => s.view.container.querySelector('.modal.confirm .modal-actions button')?.textContent;
    expect(cancel()).toBe('İptal');
    act(() => props('TopBar').setLang('en'));
    expect(cancel()).toBe('Cancel');
  });

  it.each([
    ['keeps the last name it knew for someone no longer a friend', true, 'Bo'],
    ['shows an ellipsis for someone it never knew as a friend', false, '…'],
  ])('%s, on the tab and in the confirmation', async (_, knownBefore, name) => {
    let list: Friend[] = knownBefore ? [{ id: 'f9', fid: 'r9', displayName: 'Bo', online: true }] : [];
    const s = shell({ signedIn: true, stored: { 'tw.dmTabs.u1': '["f9"]' }, friends: () => list });
    await vi.waitFor(() => expect(props('TopBar').dmTabs).toEqual([{ id: 'f9', name: knownBefore ? 'Bo' : '…', unread: 0 }]));
    list = [];
    await act(() => s.friends.service.actions.refresh());
    expect(s.friends.service.state().friends).toEqual([]);
    expect(props('TopBar').dmTabs).toEqual([{ id: 'f9', name, unread: 0 }]);
    act(() => props('TopBar').onCloseDm('f9'));
    expect(s.view.container.querySelector('.modal.confirm p')?.textContent).toBe(`The conversation with ${name} will be deleted on this side. Continue?`);
  });
});
