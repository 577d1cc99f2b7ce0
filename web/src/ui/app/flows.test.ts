import { describe, expect, it } from 'vitest';
import { ApiError } from '../../api/apiError';
import { shellFlows } from './flows';
import { friend, t, testShell, type Answers, type ShellState } from './testShell';

const A = { room: 'AAAAAA', secret: 'SECRETAA' };
const B = { room: 'BBBBBB', secret: 'SECRETBB' };
const setup = (state: Partial<ShellState> = {}, answers: Partial<Answers> = {}) => {
  const shell = testShell(state, answers);
  return { ...shell, flows: shellFlows(shell.handle) };
};

describe('joining a room', () => {
  it('joins with the controller noise and a trimmed title, saves the room and clears the join card', async () => {
    const s = setup({ name: '  Ada ', nameMissing: true, presetCode: 'X' });
    await s.flows.join('AAAAAA-SECRETAA', false, '  Den  ');
    expect(s.log).toEqual(['join AAAAAA-SECRETAA mic=false noise=false name=Ada title=Den']);
    expect(s.rooms().map((r) => [r.room, r.title])).toEqual([['AAAAAA', 'From service']]);
    expect([s.state.nameMissing, s.state.presetCode]).toEqual([false, null]);
  });

  it.each([[undefined], ['   ']])('opens a new room under the default title for title %j', async (title) => {
    const s = setup();
    await s.flows.join(null, true, title);
    expect(s.log).toEqual([`join new mic=true noise=false name=Ada title=${t.gameRoom}`]);
  });

  it('changes nothing when the join fails', async () => {
    const s = setup({ presetCode: 'X', nameMissing: true }, { join: null });
    await s.flows.join('AAAAAA-SECRETAA', true);
    expect([s.rooms(), s.state.presetCode, s.state.nameMissing]).toEqual([[], 'X', true]);
  });
});

describe('opening a saved room', () => {
  it('without a name asks for one and keeps the open room', async () => {
    const s = setup({ name: ' ', open: A });
    await s.flows.openSavedRoom({ ...B, title: 'Bee' });
    expect([s.state.nameMissing, s.log, s.state.open]).toEqual([true, [], A]);
  });

  it('leaves the open room first, then joins with the microphone on under the saved title', async () => {
    const s = setup({ open: A });
    await s.flows.openSavedRoom({ ...B, title: 'Bee' });
    expect(s.log).toEqual(['leave AAAAAA', 'join BBBBBB-SECRETBB mic=true noise=false name=Ada title=Bee']);
  });
});

describe('choosing a saved room in the sidebar', () => {
  it.each([
    ['shows the open room again', { room: 'BBBBBB', secret: 'SECRETBB' }, 'room', []],
    ['opens another room', A, 'home', ['leave AAAAAA', 'join BBBBBB-SECRETBB mic=true noise=false name=Ada title=Bee']],
  ])('%s', async (_, open, view, log) => {
    const s = setup({ open });
    await s.flows.selectSavedRoom({ ...B, title: 'Bee' });
    expect([s.state.view, s.log]).toEqual([view, log]);
  });
});

describe('a link', () => {
  it('without a name fills the join card, joins nothing, and turns guest mode on', () => {
    const s = setup({ name: '' });
    s.flows.openLink(B);
    expect([s.state.guest, s.state.presetCode, s.state.confirmation, s.log]).toEqual([true, 'BBBBBB-SECRETBB', null, []]);
  });

  it('to the open room does nothing', () => {
    const s = setup({ open: { room: 'BBBBBB', secret: 'OTHERSEC' } });
    s.flows.openLink(B);
    expect([s.state.guest, s.state.confirmation, s.log]).toEqual([true, null, []]);
  });

  it.each([
    ['while another room is open', A, ['leave AAAAAA']],
    ['without a room', null, []],
  ])('%s asks, then joins with the microphone on', async (_, open, leaves) => {
    const s = setup({ open });
    s.flows.openLink(B);
    expect(s.state.confirmation).toMatchObject({ text: t.deepLinkConfirm.replace('{c}', 'BBBBBB-SECRETBB'), yes: t.join });
    expect(s.state.confirmation?.danger).toBeFalsy();
    expect(s.log).toEqual([]);
    await s.confirmYes();
    expect(s.log).toEqual([...leaves, `join BBBBBB-SECRETBB mic=true noise=false name=Ada title=${t.gameRoom}`]);
  });
});

describe('accepting an invitation', () => {
  const entry = { id: 'inv1', from: { displayName: 'Bo' }, roomCode: 'BBBBBB', blob: 'sealed' };

  it.each([
    ['cannot be opened', null],
    ['holds no code', 'not a code at all'],
  ])('whose envelope %s says so and changes nothing', async (_, opened) => {
    const s = setup({ open: A, railFocus: 'requests' }, { opened });
    await s.flows.acceptInvite(entry);
    expect(s.log).toEqual(['unseal sealed', `toast ${t.errInviteDecrypt}`]);
    expect([s.state.open, s.state.railFocus]).toEqual([A, 'requests']);
  });

  it('without a name acknowledges it and fills the join card', async () => {
    const s = setup({ name: '', railFocus: 'requests' }, { opened: 'bbbbbb secretbb' });
    await s.flows.acceptInvite(entry);
    expect(s.log).toEqual(['unseal sealed', 'ack inv1']);
    expect([s.state.presetCode, s.state.railFocus]).toEqual(['BBBBBB-SECRETBB', null]);
  });

  it('for the open room leaves it and joins again without asking', async () => {
    const s = setup({ open: B }, { opened: 'BBBBBB-SECRETBB' });
    await s.flows.acceptInvite(entry);
    expect(s.state.confirmation).toBeNull();
    expect(s.log).toEqual(['unseal sealed', 'ack inv1', 'leave BBBBBB', `join BBBBBB-SECRETBB mic=true noise=false name=Ada title=${t.gameRoom}`]);
  });
});

describe('inviting a friend', () => {
  it('from the conversation invites the partner as it is when asked', async () => {
    const s = setup({ open: A, friends: [friend('f1'), friend('f2')], partner: 'f1' });
    s.state.partner = 'f2';
    await s.flows.invitePartner();
    expect(s.log).toEqual(['invite f2 AAAAAA AAAAAA-SECRETAA', `toast ${t.inviteSent.replace('{n}', 'Name f2')}`]);
  });

  it('does nothing without an open room', async () => {
    const s = setup();
    await s.flows.inviteFriend(friend('f1'));
    expect([s.log, s.state.toasts]).toEqual([[], []]);
  });

  it.each<[string, Answers['invite'], string]>([
    ['sent', 'ok', t.inviteSent.replace('{n}', 'Name f1')],
    ['refused for want of keys', new ApiError('no_keys', 0), t.errInviteKeys],
    ['failed otherwise', new ApiError('server_error', 500), t.errNetwork],
    ['failed offline', new TypeError('Failed to fetch'), t.errNetwork],
  ])('seals the open room code for the friend: %s', async (_, invite, toast) => {
    const s = setup({ open: A }, { invite });
    await s.flows.inviteFriend(friend('f1'));
    expect(s.log[0]).toBe('invite f1 AAAAAA AAAAAA-SECRETAA');
    expect(s.state.toasts).toEqual([toast]);
  });
});
