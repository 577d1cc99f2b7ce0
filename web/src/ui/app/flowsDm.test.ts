import { describe, expect, it } from 'vitest';
import type { DecodedMessage } from '../../social/dmMessages';
import { shareMarkers } from '../../social/shareMarkers';
import { shellFlows } from './flows';
import { drain, friend, t, testShell, type Answers, type ShellState } from './testShell';

const F1 = friend('f1');
const F2 = friend('f2');
const setup = (state: Partial<ShellState> = {}, answers: Partial<Answers> = {}) => {
  const shell = testShell({ friends: [F1, F2], ...state }, answers);
  return { ...shell, flows: shellFlows(shell.handle) };
};
const message = (from: string, change: Partial<DecodedMessage> = {}): DecodedMessage => ({
  id: 'm1', from, to: 'me', ts: 0, read: false, text: 'hi', ...change,
});

describe('the direct-message tabs', () => {
  it('open a friend once, turn to the conversation and load it; a failed load says so', async () => {
    const s = setup({ tabs: ['f2'] }, { open: new Error('offline') });
    s.flows.openDmById('f1');
    s.flows.openDmById('f1');
    s.flows.openDmById('nobody');
    await drain();
    expect([s.state.tabs, s.state.partner, s.state.view]).toEqual([['f2', 'f1'], 'f1', 'dm']);
    expect(s.log).toEqual(['open f1', 'open f1', `toast ${t.errNetwork}`, `toast ${t.errNetwork}`]);
  });

  it.each<[string, Partial<ShellState>, string, ShellState['view'], string | null]>([
    ["the partner's tab in a room returns to the room", { open: { room: 'AAAAAA', secret: 'SECRETAA' } }, 'f1', 'room', null],
    ["the partner's tab without a room returns home", {}, 'f1', 'home', null],
    ['another tab keeps the conversation', {}, 'f2', 'dm', 'f1'],
  ])('closing %s', async (_, state, closed, view, partner) => {
    const s = setup({ tabs: ['f1', 'f2'], view: 'dm', partner: 'f1', ...state });
    s.flows.closeDmTab(closed);
    expect(s.state.confirmation).toMatchObject({ text: t.dmCloseConfirm.replace('{n}', `Name ${closed}`), yes: t.dmClose, danger: true });
    expect(s.state.tabs).toHaveLength(2);
    await s.confirmYes();
    expect(s.state.tabs).toEqual(['f1', 'f2'].filter((id) => id !== closed));
    expect([s.state.view, s.state.partner]).toEqual([view, partner]);
    expect(s.log).toEqual([`delete ${closed}`]);
  });

  it('closing a tab ends the share with that friend, and a failed deletion keeps the tab closed and says so', async () => {
    const s = setup({ tabs: ['f1', 'ghost'], session: { friendId: 'ghost', role: 'watch' } }, { remove: new Error('offline') });
    s.flows.closeDmTab('ghost');
    expect(s.state.confirmation?.text).toBe(t.dmCloseConfirm.replace('{n}', '…'));
    await s.confirmYes();
    expect(s.state.tabs).toEqual(['f1']);
    expect(s.log).toEqual(['stop share', 'delete ghost', `toast ${t.errNetwork}`]);
  });
});

describe('an incoming direct message', () => {
  const long = (n: number) => 'x'.repeat(n);
  it.each<[string, Partial<ShellState>, DecodedMessage, string[]]>([
    ['of 80 characters toasts whole', {}, message('f1', { text: long(80) }), [`toast Name f1: ${long(80)}`]],
    ['of 81 characters toasts its first 80 and an ellipsis', {}, message('f1', { text: long(81) }), [`toast Name f1: ${long(80)}…`]],
    ['in the open conversation is marked read', { view: 'dm', partner: 'f1' }, message('f1'), ['markRead f1']],
    ["from the partner while the room is shown toasts", { view: 'room', partner: 'f1' }, message('f1'), ['toast Name f1: hi']],
    ['from someone not in the list only adds the tab', {}, message('stranger'), []],
    ['that could not be opened shows no toast', {}, message('f1', { text: '', broken: true }), []],
  ])('%s', (_, state, m, log) => {
    const s = setup(state);
    s.flows.incomingMessage(m, s.state.friends.find((f) => f.id === m.from));
    expect(s.log).toEqual(log);
    expect(s.state.tabs).toEqual([m.from]);
  });

  it.each<[string, ShellState['session'], DecodedMessage, string[]]>([
    ['a start marker tells who shares', null, message('f1', { marker: 'share-start' }), [`toast ${t.dmSharing.replace('{n}', 'Name f1')}`]],
    ['a stop marker ends watching that friend', { friendId: 'f1', role: 'watch' }, message('f1', { marker: 'share-stop' }), ['stop share']],
    ['a stop marker leaves the own share alone', { friendId: 'f1', role: 'share' }, message('f1', { marker: 'share-stop' }), []],
    ['a stop marker of another friend changes nothing', { friendId: 'f2', role: 'watch' }, message('f1', { marker: 'share-stop' }), []],
    ['a start marker from a stranger says nothing', null, message('stranger', { marker: 'share-start' }), []],
  ])('%s and adds the tab without turning to it', (_, session, m, log) => {
    const s = setup({ session, view: 'room' });
    s.flows.incomingMessage(m, s.state.friends.find((f) => f.id === m.from));
    expect(s.log).toEqual(log);
    expect([s.state.tabs, s.state.view]).toEqual([[m.from], 'room']);
  });

  it.each<[string, Partial<ShellState>, DecodedMessage, string[]]>([
    ['a start marker in the open conversation is read there', { view: 'dm', partner: 'f1' }, message('f1', { marker: 'share-start' }), ['markRead f1', `toast ${t.dmSharing.replace('{n}', 'Name f1')}`]],
    ['a stop marker in the open conversation is read there', { view: 'dm', partner: 'f1' }, message('f1', { marker: 'share-stop' }), ['markRead f1']],
    ["a marker of another friend's conversation stays unread", { view: 'dm', partner: 'f2' }, message('f1', { marker: 'share-stop' }), []],
  ])('%s', (_, state, m, log) => {
    const s = setup(state);
    s.flows.incomingMessage(m, s.state.friends.find((f) => f.id === m.from));
    expect(s.log).toEqual(log);
  });
});

describe('the screen share with a friend', () => {
  const start = JSON.stringify(shareMarkers.start);
  it.each<[string, Partial<Answers>, string[]]>([
    ['starts and tells the friend', {}, ['share f1', `send f1 ${start}`]],
    ['says nothing when the picker was closed', { shareStart: new DOMException('Permission denied', 'NotAllowedError') }, ['share f1']],
    // The window's engine refuses so when it may not capture the screen: no act of the person.
    ['says when the engine refused to capture', { shareStart: new DOMException('Invalid state', 'NotAllowedError') }, ['share f1', `toast ${t.errShare}`]],
    ['says when the share could not start', { shareStart: new Error('no_keys') }, ['share f1', `toast ${t.errShare}`]],
    // Otherwise the screen would stay published while the user reads that sharing failed.
    ['ends the share before saying its start could not be told', { send: new Error('offline') }, ['share f1', `send f1 ${start}`, 'stop share', `toast ${t.errShare}`]],
  ])('%s', async (_, answers, log) => {
    const s = setup({}, answers);
    await s.flows.shareStart(F1);
    expect(s.log).toEqual(log);
  });

  it.each<[string, ShellState['session'], string[]]>([
    ['the sharer tells the friend it stopped', { friendId: 'f1', role: 'share' }, ['stop share', `send f1 ${JSON.stringify(shareMarkers.stop)}`]],
    ['a watcher only leaves', { friendId: 'f1', role: 'watch' }, ['stop share']],
  ])('on stop, %s', async (_, session, log) => {
    const s = setup({ session }, { send: new Error('ignored') });
    await s.flows.shareStop(F1);
    expect([s.log, s.state.toasts]).toEqual([log, []]);
  });

  it('says when watching fails', async () => {
    const s = setup({}, { shareWatch: new Error('gone') });
    await s.flows.shareWatch(F1);
    expect(s.state.toasts).toEqual([t.errShare]);
  });
});
