import { describe, expect, it } from 'vitest';
import type { Role } from '../../api/metadata';
import { textsFor, type TextKey } from '../../i18n';
import type { PeerRow } from '../../room/peers/peerRows';
import type { MenuItem } from '../common';
import { friendMenu, peerMenu, savedRoomMenu, sectionMenu, type PeerMenuContext } from '.';

const t = textsFor('en');
const keyOf = new Map(Object.entries(t).map(([k, v]) => [v, k]));
/** Items as their text keys, a separator as "|", a disabled item with "-" and a danger item with "!". */
const shape = (items: readonly MenuItem[]) =>
  items.map((i) => (i.sep ? '|' : `${i.disabled ? '-' : ''}${i.danger ? '!' : ''}${keyOf.get(i.label) ?? i.label}`));
const noop = () => {};
const peerActions = { setVolume: noop, signIn: noop, requestFriend: noop, moderate: noop, setAdmin: noop, kick: noop, ban: noop };
const peer = (change: Partial<PeerRow> = {}) =>
  ({ identity: 'p1', name: 'Bo', isLocal: false, volume: 1, uid: 'u2', role: 'member', cid: 'c2', canSpeak: true, canChat: true, ...change }) as PeerRow;
const context = (change: Partial<PeerMenuContext> = {}): PeerMenuContext => ({
  t, myId: 'me', friendIds: new Set(), myRole: 'member', persistent: true, ...change,
});

describe('who may act on whom in the peer menu', () => {
  // With a cid and in a persistent room; without either the admin items or the ban go.
  const full: Record<Role, Record<Role, TextKey[]>> = {
    owner: {
      member: ['muteUser', 'chatOffUser', 'makeAdmin', 'kick', 'ban'],
      admin: ['muteUser', 'chatOffUser', 'removeAdmin', 'kick', 'ban'],
      owner: [],
    },
    admin: { member: ['muteUser', 'chatOffUser', 'makeAdmin', 'kick', 'ban'], admin: [], owner: [] },
    member: { member: [], admin: [], owner: [] },
  };
  const roles: Role[] = ['owner', 'admin', 'member'];
  const cases = roles.flatMap((own) =>
    roles.flatMap((target) => [true, false].flatMap((cid) => [true, false].map((persistent) => ({ own, target, cid, persistent })))),
  );
  it.each(cases)('$own on $target, cid $cid, persistent $persistent', ({ own, target, cid, persistent }) => {
    const moderation = full[own][target]
      .filter((k) => cid || (k !== 'makeAdmin' && k !== 'removeAdmin'))
      .filter((k) => persistent || k !== 'ban')
      .map((k) => (k === 'kick' || k === 'ban' ? `!${k}` : k));
    const menu = peerMenu(context({ myRole: own, persistent }), peer({ role: target, cid: cid ? 'c2' : null }), peerActions);
    // The separator comes only before moderation items.
    expect(shape(menu.items)).toEqual(['muteForMe', 'addFriendCtx', ...(moderation.length ? ['|', ...moderation] : [])]);
  });
});

describe('the peer menu', () => {
  it.each<[string, Partial<PeerMenuContext>, Partial<PeerRow>, string[]]>([
    ['signed out, the friend item asks to sign in', { myId: null }, {}, ['muteForMe', 'addFriendCtx']],
    ['a guest cannot be added', {}, { uid: undefined }, ['muteForMe', '-guestNoFriend']],
    ['a friend is already one', { friendIds: new Set(['u2']) }, {}, ['muteForMe', '-alreadyFriend']],
    ['one already asked waits for the answer', { asked: (uid) => uid === 'u2' }, {}, ['muteForMe', '-errAlreadyRequested']],
    ['the own account in another window has no friend item', {}, { uid: 'me' }, ['unmuteForMe']],
  ])('%s', (_, ctx, row, items) => {
    const p = peer({ ...row, ...(row.uid === 'me' ? { volume: 0 } : {}) });
    expect(shape(peerMenu(context(ctx), p, peerActions).items)).toEqual(items);
  });

  it('offers allowing speech and chat back to a muted, chat-blocked member', () => {
    const menu = peerMenu(context({ myRole: 'admin', persistent: false }), peer({ canSpeak: false, canChat: false, cid: null }), peerActions);
    expect(shape(menu.items).slice(2)).toEqual(['|', 'unmuteUser', 'chatOnUser', '!kick']);
    expect(menu.title).toBe('Bo');
  });

  it('has no items for the own row, whatever the role', () => {
    const menu = peerMenu(context({ myRole: 'owner' }), peer({ isLocal: true, uid: 'me' }), peerActions);
    expect(menu).toEqual({ title: `Bo (${t.you})`, items: [] });
  });
});

describe('the friend, section and saved-room menus', () => {
  const f = { id: 'f1', fid: 'x1', displayName: 'Cem', online: true };
  const friendActions = { openDm: noop, invite: noop, confirmRemove: noop, confirmBlock: noop };
  it.each<[boolean, boolean, string[]]>([
    [true, true, ['dmMenu', 'inviteToRoom', 'removeFriend', '!blockUser']],
    [true, false, ['dmMenu', 'removeFriend', '!blockUser']],
    [false, true, ['dmMenu', 'removeFriend', '!blockUser']],
  ])('friend menu in a room %s, friend online %s', (inRoom, online, items) => {
    const menu = friendMenu(t, inRoom, { ...f, online }, friendActions);
    expect([menu.title, shape(menu.items)]).toEqual(['Cem', items]);
  });

  it.each<[string, boolean, number, string[]]>([
    ['rooms', true, 3, ['openRoom']],
    ['friends', true, 0, ['addFriendCtx']],
    ['friends', true, 2, ['addFriendCtx', 'requests']],
    ['friends', false, 2, ['addFriendCtx']],
  ])('section %s, signed in %s, %s pending', (section, signedIn, pendingCount, items) => {
    const menu = sectionMenu({ t, signedIn, pendingCount }, section, { leaveRoom: noop, focusRail: noop, signIn: noop });
    expect([menu.title, shape(menu.items)]).toEqual([undefined, items]);
  });

  it.each<[string | null, string[]]>([
    ['AAAAAA', ['-join', 'copyCode', '|', '!forget']],
    ['BBBBBB', ['join', 'copyCode', '|', '!forget']],
    [null, ['join', 'copyCode', '|', '!forget']],
  ])('saved-room menu with the open room %s', (openCode, items) => {
    const actions = { open: noop, copyCode: noop, forget: noop };
    const menu = savedRoomMenu(t, openCode, { room: 'AAAAAA', secret: 'SECRETAA', title: 'Den' }, actions);
    expect([menu.title, shape(menu.items)]).toEqual(['Den', items]);
  });
});
