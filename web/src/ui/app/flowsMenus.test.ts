import { describe, expect, it } from 'vitest';
import { ApiError } from '../../api/apiError';
import type { PeerRow } from '../../room/peers/peerRows';
import { shellFlows } from './flows';
import { drain, friend, t, testShell, type Answers, type ShellState } from './testShell';

const A = { room: 'AAAAAA', secret: 'SECRETAA' };
const at = { clientX: 5, clientY: 5 };
const setup = (state: Partial<ShellState> = {}, answers: Partial<Answers> = {}) => {
  const shell = testShell(state, answers);
  const flows = shellFlows(shell.handle);
  /** Clicks the open menu's item with this text, as the context menu does. */
  const click = async (label: string) => {
    const item = shell.state.menu?.items.find((i) => i.label === label);
    if (!item?.onClick || item.disabled) throw new Error(`no enabled item ${label}`);
    shell.state.menu = null;
    item.onClick();
    await drain();
  };
  return { ...shell, flows, click };
};
const peer = (change: Partial<PeerRow> = {}) =>
  ({ identity: 'p1', name: 'Bo', isLocal: false, volume: 1, uid: 'u2', role: 'member', cid: 'c2', canSpeak: true, canChat: true, ...change }) as PeerRow;

describe('the peer menu', () => {
  it.each<[string, Partial<PeerRow>, string]>([
    [t.muteForMe, {}, 'volume p1 0'],
    [t.unmuteForMe, { volume: 0 }, 'volume p1 1'],
    [t.muteUser, {}, 'moderate p1 mute'],
    [t.unmuteUser, { canSpeak: false }, 'moderate p1 unmute'],
    [t.chatOffUser, {}, 'moderate p1 chatoff'],
    [t.chatOnUser, { canChat: false }, 'moderate p1 chaton'],
    [t.makeAdmin, {}, 'setAdmin c2 true'],
    [t.removeAdmin, { role: 'admin' }, 'setAdmin c2 false'],
    [t.kick, {}, 'kick p1'],
    [t.ban, {}, 'ban p1'],
  ])('%s acts on the peer', async (label, row, call) => {
    const s = setup({ open: A, myRole: 'owner', persistent: true });
    s.flows.peerMenu(at, peer(row));
    expect(s.state.menu?.title).toBe('Bo');
    await s.click(label);
    expect(s.log).toEqual([call]);
  });

  it.each<[string | null, string[]]>([
    [null, []],
    ['forbidden', [t.errForbidden]],
    ['server_error', [t.errNetwork]],
  ])('a moderation answered %s shows %j', async (answer, toasts) => {
    const s = setup({ open: A, myRole: 'admin' }, { admin: answer });
    s.flows.peerMenu(at, peer());
    await s.click(t.kick);
    expect(s.state.toasts).toEqual(toasts);
  });

  it('reads the role when it opens, not when the panel was drawn', () => {
    const s = setup({ open: A, myRole: 'member' });
    s.state.myRole = 'owner';
    s.flows.peerMenu(at, peer());
    expect(s.state.menu?.items.map((i) => i.label)).toContain(t.kick);
  });

  it('asks a signed-out user to sign in for a friend request', async () => {
    const s = setup({ userId: null });
    s.flows.peerMenu(at, peer());
    await s.click(t.addFriendCtx);
    expect(s.state.account).toBe('login');
  });
});

describe('a friend request from a room member', () => {
  it.each<[string, Answers['requestUser'], string]>([
    ['accepted at once', { status: 'accepted' }, t.nowFriends],
    ['sent', { status: 'pending' }, t.requestSent],
    ['failed', new Error('offline'), t.errNetwork],
    ['refused as asked before', new ApiError('already_requested', 409), t.errAlreadyRequested],
    ['refused as friends already', new ApiError('already_friends', 409), t.errAlreadyFriends],
  ])('%s', async (_, requestUser, toast) => {
    const s = setup({}, { requestUser });
    s.flows.peerMenu(at, peer());
    await s.click(t.addFriendCtx);
    expect([s.log, s.state.toasts]).toEqual([['request u2', `toast ${toast}`], [toast]]);
  });

  it.each<[string, Answers['requestUser'], string]>([
    ['sent', { status: 'pending' }, t.errAlreadyRequested],
    ['refused as asked before', new ApiError('already_requested', 409), t.errAlreadyRequested],
    ['failed', new Error('offline'), t.addFriendCtx],
  ])('the member menu after a request %s', async (_, requestUser, label) => {
    const s = setup({}, { requestUser });
    s.flows.peerMenu(at, peer());
    await s.click(t.addFriendCtx);
    s.flows.peerMenu(at, peer());
    const item = s.state.menu?.items.find((i) => i.label === label || i.label === t.addFriendCtx);
    expect([item?.label, item?.disabled === true]).toEqual([label, label !== t.addFriendCtx]);
    // Another account signed in on this machine asks afresh.
    s.state.userId = 'other';
    s.flows.peerMenu(at, peer());
    expect(s.state.menu?.items.map((i) => i.label)).toContain(t.addFriendCtx);
  });

  it.each<[string, Partial<ShellState>, Partial<PeerRow>, Partial<ShellState>, string[]]>([
    ['signed out opens the sign-in', { userId: null }, {}, { account: 'login' }, []],
    ['a guest cannot be a friend', {}, { uid: undefined }, { toasts: [t.guestNoFriend] }, [`toast ${t.guestNoFriend}`]],
    ['the own account does nothing', { userId: 'u2' }, {}, { confirmation: null, view: 'home' }, []],
    ['a friend opens the conversation', { friends: [friend('u2')] }, {}, { view: 'dm', partner: 'u2' }, ['open u2']],
  ])('a double click: %s', async (_, state, row, after, log) => {
    const s = setup(state);
    s.flows.peerDm(peer(row));
    await drain();
    expect(s.state).toMatchObject(after);
    expect(s.log).toEqual(log);
  });

  it('a double click on someone else asks before sending a request', async () => {
    const s = setup();
    s.flows.peerDm(peer());
    expect(s.state.confirmation).toMatchObject({ text: t.dmNeedFriend.replace('{n}', 'Bo'), yes: t.addFriendCtx });
    expect(s.log).toEqual([]);
    await s.confirmYes();
    expect(s.log).toEqual(['request u2', `toast ${t.requestSent}`]);
  });
});

describe('the friend menu', () => {
  const f1 = friend('f1');
  it.each<[string, Partial<ShellState>, string[]]>([
    [t.dmMenu, {}, ['open f1']],
    [t.inviteToRoom, { open: A }, ['invite f1 AAAAAA AAAAAA-SECRETAA', `toast ${t.inviteSent.replace('{n}', 'Name f1')}`]],
  ])('%s', async (label, state, log) => {
    const s = setup(state);
    s.flows.friendMenu(at, f1);
    expect(s.state.menu?.title).toBe('Name f1');
    await s.click(label);
    expect(s.log).toEqual(log);
  });

  it.each<[string, string, string]>([
    [t.removeFriend, t.removeFriendConfirm, 'remove fid-f1'],
    [t.blockUser, t.blockConfirm, 'block f1'],
  ])('%s asks first, as a danger', async (label, question, call) => {
    const s = setup();
    s.flows.friendMenu(at, f1);
    await s.click(label);
    expect(s.state.confirmation).toMatchObject({ text: question.replace('{n}', 'Name f1'), yes: label, danger: true });
    expect(s.log).toEqual([]);
    await s.confirmYes();
    expect(s.log).toEqual([call]);
  });
});

describe('the section menu', () => {
  it.each<[string, Partial<ShellState>, string, Partial<ShellState>, string[]]>([
    ['rooms in a room leaves it', { open: A }, t.openRoom, {}, ['leave AAAAAA']],
    ['rooms without a room does nothing', {}, t.openRoom, {}, []],
    ['friends, signed in, focuses adding', {}, t.addFriendCtx, { railFocus: 'add' }, []],
    ['friends, signed out, opens the sign-in', { userId: null }, t.addFriendCtx, { account: 'login' }, []],
    ['friends with requests focuses them', { pendingCount: 1 }, t.requests, { railFocus: 'requests' }, []],
  ])('%s', async (_, state, label, after, log) => {
    const s = setup(state);
    s.flows.sectionMenu(at, label === t.openRoom ? 'rooms' : 'friends');
    expect(s.state.menu?.title).toBeUndefined();
    await s.click(label);
    expect(s.state).toMatchObject(after);
    expect(s.log).toEqual(log);
  });
});

describe('the saved-room menu', () => {
  const saved = { room: 'BBBBBB', secret: 'SECRETBB', title: 'Bee' };
  it('joins the room, leaving the open one', async () => {
    const s = setup({ open: A });
    s.flows.savedRoomMenu(at, saved);
    expect(s.state.menu?.title).toBe('Bee');
    await s.click(t.join);
    expect(s.log).toEqual(['leave AAAAAA', 'join BBBBBB-SECRETBB mic=true noise=false name=Ada title=Bee']);
  });

  it.each<[Answers['copy'], string[]]>([
    ['ok', [t.copied]],
    [new Error('denied'), []],
  ])('copies the code (%s)', async (copy, toasts) => {
    const s = setup({}, { copy });
    s.flows.savedRoomMenu(at, saved);
    await s.click(t.copyCode);
    expect([s.log[0], s.state.toasts]).toEqual(['copy BBBBBB-SECRETBB', toasts]);
  });

  it('forgets the room and sets the list', async () => {
    const s = setup();
    s.handle.setRooms(s.handle.savedRooms.addRoom(saved));
    s.handle.setRooms(s.handle.savedRooms.addRoom({ ...A, title: 'Ay' }));
    s.flows.savedRoomMenu(at, saved);
    await s.click(t.forget);
    expect(s.rooms().map((r) => r.room)).toEqual(['AAAAAA']);
  });
});
