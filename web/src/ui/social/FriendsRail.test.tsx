import { act, cleanup, fireEvent } from '@testing-library/react';
import { render } from '../testRender';
import { afterEach, describe, expect, it } from 'vitest';
import type { User } from '../../account/sessionRecord';
import { ApiError } from '../../api/apiError';
import { textsFor } from '../../i18n';
import type { Friend, FriendRequest, RoomInvite, UserCard } from '../../social/friendLists';
import type { Friends } from '../../social/useFriendsService';
import type { FriendsRailProps, RailFocus } from './FriendsRail';
import { FriendsRail } from './FriendsRail';

afterEach(cleanup);

const en = textsFor('en');
const me = { id: 'u-me', displayName: 'Me', handle: 'me' } as User;
const friend = (displayName: string, online: boolean, extra: Partial<Friend> = {}): Friend => ({ id: `u-${displayName}`, fid: `f-${displayName}`, displayName, online, ...extra });
const card = (displayName: string): FriendRequest => ({ fid: `r-${displayName}`, displayName, handle: displayName.toLowerCase() });
const invite = (from: string, roomCode: string): RoomInvite => ({ id: `i-${from}`, from: { displayName: from }, roomCode, blob: '{}' });

/** A settled promise the test resolves or rejects by hand. */
function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((ok, fail) => ((resolve = ok), (reject = fail)));
  return { promise, resolve, reject };
}

/** The friends state with every action recorded; an action answers what `answers` holds for it. */
function fakeFriends(lists: Partial<Pick<Friends, 'friends' | 'incoming' | 'outgoing' | 'blocked' | 'invites'>> = {}) {
  const calls: string[] = [];
  const answers: Record<string, () => Promise<unknown>> = {};
  const call = (name: string) => (arg?: unknown) => {
    calls.push(arg === undefined ? name : `${name} ${arg}`);
    return (answers[name]?.() ?? Promise.resolve(undefined)) as Promise<never>;
  };
  const fr = {
    friends: [], incoming: [], outgoing: [], blocked: [], invites: [], ...lists,
    pendingCount: 0,
    refresh: call('refresh'), lookup: call('lookup'), request: call('request'), requestUser: call('requestUser'),
    accept: call('accept'), decline: call('decline'), remove: call('remove'), block: call('block'), unblock: call('unblock'), ack: call('ack'),
    invite: call('invite'),
  } as unknown as Friends;
  return { fr, calls, answers };
}

function mount(overrides: Partial<FriendsRailProps> = {}) {
  const log: string[] = [];
  const note = (name: string) => (...args: unknown[]) => {
    const last = args.at(-1) as { displayName?: string; id?: string } | string | undefined;
    log.push(typeof last === 'string' ? `${name} ${last}` : last ? `${name} ${last.displayName ?? last.id}` : name);
  };
  const props: FriendsRailProps = {
    user: me, fr: fakeFriends().fr, focus: null, unread: new Map(),
    onFocusDone: note('focusDone'), onInviteFriend: note('invite'), onRemoveFriend: note('remove'), onOpen: note('open'),
    onFriendMenu: note('friendMenu'), onSectionMenu: note('sectionMenu'), onJoinInvite: note('join'),
    onToast: (text) => log.push(`toast ${text}`), onProfile: note('profile'), onSignIn: note('signIn'),
    ...overrides,
  };
  const view = render(<FriendsRail {...props} />);
  const rerender = (more: Partial<FriendsRailProps>) => view.rerender(<FriendsRail {...props} {...more} />);
  return { log, rerender };
}

const $ = (selector: string) => document.querySelector<HTMLElement>(selector);
const $$ = (selector: string) => [...document.querySelectorAll<HTMLElement>(selector)];
const addButton = () => $('.side-head .side-add')!;
const tabs = () => $$('.rail-tabs > button');
const type = (text: string) => fireEvent.change($('.rail-add input')!, { target: { value: text } });
const submit = async () => act(async () => void fireEvent.submit($('.rail-add')!));
const flush = () => act(async () => {});

describe('the friends rail signed out', () => {
  it.each([
    ['no user', { user: null }],
    ['no friends state', { fr: null }],
  ])('shows only the hint and the sign-in link (%s); its add button asks to sign in', (_, signedOut) => {
    const { log } = mount(signedOut);
    const section = $('aside.friends-rail > section.side-section.friends-section')!;
    expect([...section.children].map((c) => c.className)).toEqual(['side-head', 'side-empty']);
    expect($('.side-empty')!.textContent).toBe(`${en.friendsHint} ${en.signIn}`);
    fireEvent.click(addButton());
    fireEvent.click($('.side-empty > button.link')!);
    expect([log, addButton().className, $('.side-badge')]).toEqual([['signIn', 'signIn'], 'side-add', null]);
  });
});

describe('the friends rail signed in', () => {
  it('lists online friends first, then by name, with presence, rooms and unread counts', () => {
    const { fr } = fakeFriends({
      friends: [friend('Zoë', false), friend('adam', true), friend('Ben', true, { room: { code: 'QZ7K2M', title: '' } })],
    });
    mount({ fr, unread: new Map([['u-Ben', 3]]) });
    const rows = $$('ul.friends > li');
    expect(rows.map((r) => [r.className, r.querySelector('.m-name')!.textContent, r.querySelector('.fr-text > :nth-child(2)')!.textContent])).toEqual([
      ['friend online', 'adam', 'Online'],
      ['friend online unread', 'Ben', 'In QZ7K2M'],
      ['friend', 'Zoë', 'Offline'],
    ]);
    expect(rows.map((r) => r.querySelector('.fr-unread')?.textContent ?? null)).toEqual([null, '3', null]);
    expect(rows.map((r) => [r.getAttribute('role'), r.tabIndex, r.title])).toEqual(Array(3).fill(['button', 0, en.dmMenu]));
    expect(rows[0]!.querySelector('.av.m-ini')!.textContent).toBe('AD');
    expect($('.side-head > b.count')!.textContent).toBe('2/3');
  });

  it('counts an incoming request and an invitation on the add button and the requests tab', () => {
    const { fr } = fakeFriends({ incoming: [card('Cem')], invites: [invite('Ada', 'QZ7K2M')], outgoing: [card('Dee')] });
    mount({ fr });
    expect([addButton().className, $('.side-add > .side-badge')!.textContent, tabs()[1]!.querySelector('b.tab-count')!.textContent]).toEqual(['side-add alert', '2', '2']);
    expect($('.side-head > b.count')).toBeNull();
    expect($('.side-empty')!.textContent).toBe(en.noFriends);
  });

  it('shows invitations, then incoming, then outgoing requests, and runs their actions', async () => {
    const { fr, calls } = fakeFriends({ incoming: [card('Cem')], invites: [invite('Ada', 'QZ7K2M')], outgoing: [card('Dee')] });
    const { log } = mount({ fr });
    fireEvent.click(tabs()[1]!);
    expect(tabs().map((b) => b.className)).toEqual(['', 'on', '']);
    const rows = $$('.fr-list > .fr-row');
    expect(rows.map((r) => [r.className, r.querySelector('.fr-card b')!.textContent, r.querySelector('.fr-note')?.textContent ?? null])).toEqual([
      ['fr-row invite', 'Ada', 'invited you to room QZ7K2M'],
      ['fr-row', 'Cem', null],
      ['fr-row dim', 'Dee', en.waiting],
    ]);
    const press = (row: number, label: string) => fireEvent.click([...rows[row]!.querySelectorAll('button')].find((b) => b.textContent === label)!);
    press(0, en.joinChannel);
    press(0, en.ignore);
    press(1, en.accept);
    press(1, en.decline);
    press(2, en.cancel);
    await flush();
    expect(log).toEqual(['join i-Ada']);
    expect(calls).toEqual(['ack i-Ada', 'accept r-Cem', 'decline r-Cem', 'remove r-Dee']);
  });

  it('shows the blocked people and unblocks them; empty tabs say so', async () => {
    const { fr, calls } = fakeFriends({ blocked: [card('Eve')] });
    mount({ fr });
    fireEvent.click(tabs()[1]!);
    expect($('.side-empty')!.textContent).toBe(en.noRequests);
    fireEvent.click(tabs()[2]!);
    fireEvent.click($('.fr-list > .fr-row button')!);
    await flush();
    expect(calls).toEqual(['unblock r-Eve']);
    cleanup();
    mount({ fr: fakeFriends().fr });
    fireEvent.click(tabs()[2]!);
    expect($('.side-empty')!.textContent).toBe(en.noBlocked);
  });

  it('opens a conversation by click, Enter or Space; the actions and the menu stay with the row', () => {
    const { fr } = fakeFriends({ friends: [friend('Ben', true), friend('Zoë', false)] });
    const { log } = mount({ fr });
    const [ben, zoe] = $$('ul.friends > li');
    fireEvent.click(ben!);
    fireEvent.keyDown(zoe!, { key: 'Enter' });
    fireEvent.keyDown(zoe!, { key: ' ' });
    const [inviteBen, removeBen] = [...ben!.querySelectorAll('.fr-actions > button.icon-only')];
    expect([inviteBen!.getAttribute('title'), removeBen!.getAttribute('title'), removeBen!.textContent]).toEqual([en.inviteToRoom, en.removeFriend, '×']);
    expect(zoe!.querySelectorAll('.fr-actions > button')).toHaveLength(1);
    fireEvent.click(inviteBen!);
    fireEvent.click(removeBen!);
    fireEvent.keyDown(removeBen!, { key: 'Enter' });
    fireEvent.keyDown(removeBen!, { key: ' ' });
    const menu = fireEvent.contextMenu(ben!.querySelector('.m-name')!);
    expect(menu).toBe(false);
    const section = fireEvent.contextMenu($('.rail-tabs')!);
    expect(section).toBe(false);
    expect(log).toEqual(['open Ben', 'open Zoë', 'open Zoë', 'invite Ben', 'remove Ben', 'friendMenu Ben', 'sectionMenu friends']);
  });

  it('shows no invite button while no room is open', () => {
    mount({ fr: fakeFriends({ friends: [friend('Ben', true)] }).fr, onInviteFriend: null });
    expect($$('.fr-actions > button').map((b) => b.title)).toEqual([en.removeFriend]);
  });

  it('carries out a focus request once: the add form or the requests, with a refresh', () => {
    const { fr, calls } = fakeFriends();
    const { log, rerender } = mount({ fr });
    const focus = (value: RailFocus | null) => act(() => rerender({ focus: value }));
    focus('requests');
    expect([tabs().map((b) => b.className), $('.rail-add')]).toEqual([['', 'on', ''], null]);
    focus(null);
    expect(tabs()[1]!.className).toBe('on');
    focus('add');
    expect([tabs()[0]!.className, document.activeElement, addButton().className]).toEqual(['on', $('.rail-add .handle-row input'), 'side-add on']);
    expect([calls, log]).toEqual([['refresh', 'refresh'], ['focusDone', 'focusDone']]);
  });
});

describe('adding a friend', () => {
  const open = (fr: Friends, overrides: Partial<FriendsRailProps> = {}) => {
    const mounted = mount({ fr, ...overrides });
    fireEvent.click(addButton());
    return mounted;
  };

  it('searches the trimmed text and sends the request to it; an accepted request makes friends at once', async () => {
    for (const [status, toast] of [['pending', en.requestSent], ['accepted', en.nowFriends]] as const) {
      const { fr, calls, answers } = fakeFriends();
      answers.lookup = async () => ({ displayName: 'Ben', handle: 'ben' }) satisfies UserCard;
      answers.request = async () => ({ status });
      const { log } = open(fr);
      const search = () => $('.handle-row > button.btn.sm')! as HTMLButtonElement;
      expect([$('.rail-add input')!.getAttribute('maxlength'), $('.rail-add input')!.getAttribute('placeholder'), search().disabled]).toEqual(['120', en.findPlaceholder, true]);
      type('  @ben ');
      await submit();
      expect($('.rail-add > .fr-row .fr-card .fr-text')!.textContent).toBe('Ben@ben');
      await act(async () => void fireEvent.click($('.rail-add > .fr-row > button.btn.sm.on')!));
      expect([calls, log, $('.rail-add')]).toEqual([['lookup @ben', 'request @ben'], [`toast ${toast}`], null]);
      fireEvent.click(addButton());
      expect(($('.rail-add input') as HTMLInputElement).value).toBe('');
      cleanup();
    }
  });

  it.each([
    ['an unknown handle', new ApiError('not_found', 404), en.errUserNotFound],
    ['oneself', new ApiError('self', 400), en.errFriendSelf],
    ['a server failure without a known code', new ApiError('server_error', 500), en.errNetwork],
  ])('a search for %s says so in the form', async (_, error, text) => {
    const { fr, answers } = fakeFriends();
    answers.lookup = () => Promise.reject(error);
    open(fr);
    type('someone');
    await submit();
    expect([$('.rail-add > .error')!.textContent, $('.rail-add > .fr-row')]).toEqual([text, null]);
  });

  it('forgets the person found once the text changes, so the request goes to the person shown', async () => {
    const { fr, calls, answers } = fakeFriends();
    answers.lookup = async () => ({ displayName: 'Ben' });
    open(fr);
    type('ben');
    await submit();
    expect($('.rail-add > .fr-row')).not.toBeNull();
    type('eve');
    expect($('.rail-add > .fr-row')).toBeNull();
    // A reply for an earlier text shows no card for the new one.
    const late = deferred<UserCard>();
    answers.lookup = () => late.promise;
    await submit();
    type('eve2');
    await act(async () => late.resolve({ displayName: 'Eve' }));
    expect([$('.rail-add > .fr-row'), calls]).toEqual([null, ['lookup ben', 'lookup eve']]);
  });

  it('is busy while an action runs, keeps the form on a failed request, and shows list failures only inside it', async () => {
    const { fr, answers } = fakeFriends({ incoming: [card('Cem')] });
    const held = deferred<UserCard>();
    answers.lookup = () => held.promise;
    answers.request = () => Promise.reject(new ApiError('already_requested', 409));
    answers.accept = () => Promise.reject(new ApiError('network', 0));
    const { log } = open(fr, { user: { ...me, handle: undefined } as User });
    expect($('.rail-add > small')!.textContent).toBe(`${en.handleNeeded} ${en.profile}`);
    fireEvent.click($('.rail-add > small > button.link')!);
    type('cem');
    await submit();
    expect(($('.handle-row > button') as HTMLButtonElement).disabled).toBe(true);
    await act(async () => held.resolve({ displayName: 'Cem' }));
    await act(async () => void fireEvent.click($('.rail-add > .fr-row > button')!));
    expect([$('.rail-add > .error')!.textContent, ($('.rail-add input') as HTMLInputElement).value]).toEqual([en.errAlreadyRequested, 'cem']);
    fireEvent.click(tabs()[1]!);
    await act(async () => void fireEvent.click($('.fr-list button')!));
    expect($('.rail-add > .error')!.textContent).toBe(en.errNetwork);
    fireEvent.click(addButton());
    expect([$('.error'), log]).toEqual([null, ['profile']]);
  });

  it('ignoring an invitation shows nothing when it fails', async () => {
    const { fr, answers, calls } = fakeFriends({ invites: [invite('Ada', 'QZ7K2M')] });
    answers.ack = () => Promise.reject(new ApiError('network', 0));
    open(fr);
    fireEvent.click(tabs()[1]!);
    await act(async () => void fireEvent.click([...document.querySelectorAll('button')].find((b) => b.textContent === en.ignore)!));
    expect([calls, $('.error')]).toEqual([['ack i-Ada'], null]);
  });
});
