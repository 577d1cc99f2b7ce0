import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { SavedRoom } from '../../account/roomList';
import { createSavedRooms } from '../../account/savedRooms';
import { memoryStore } from '../../api/testStores';
import { useSavedRooms, type RoomSyncAccount } from './useSavedRooms';

const entry = (room: string, lastJoined: number, title = room): SavedRoom => ({ room, secret: 'SECRET23', title, lastJoined });

/** An account whose pull and push answer when the test says so, recording what was pushed. */
function heldAccount() {
  /** Answers a pull with a list, with none, or with a failed request. */
  const pulls: Array<(list: SavedRoom[] | null | Error) => void> = [];
  const pushes: Array<{ rooms: SavedRoom[]; answer: (list?: SavedRoom[]) => void }> = [];
  const account: RoomSyncAccount = {
    pullRooms: () => new Promise((resolve, reject) => pulls.push((list) => (list instanceof Error ? reject(list) : resolve(list)))),
    pushRooms: (rooms) => new Promise((resolve) => pushes.push({ rooms, answer: (list) => resolve(list ?? rooms) })),
  };
  return { account, pulls, pushes };
}

function setup(stored: Record<string, SavedRoom[]>, userId: string | null) {
  const local = memoryStore(Object.fromEntries(Object.entries(stored).map(([k, v]) => [k, JSON.stringify(v)])));
  let now = 1000;
  const store = createSavedRooms({ local, now: () => ++now });
  const held = heldAccount();
  const hook = renderHook(({ user, open }) => useSavedRooms(store, held.account, user, open), {
    initialProps: { user: userId, open: null as { code: string; title: string } | null },
  });
  const codes = () => hook.result.current[0].map((r) => r.room);
  const storedCodes = (key: string) => (JSON.parse(local.getItem(key) ?? '[]') as SavedRoom[]).map((r) => r.room);
  return { ...held, local, store, hook, codes, storedCodes };
}

describe('the saved rooms of the shell', () => {
  it('shows and stores the merged pull, then pushes it back', async () => {
    const s = setup({ 'tw.rooms.u1': [entry('LOCALA', 5)] }, 'u1');
    expect(s.codes()).toEqual(['LOCALA']);
    await act(async () => s.pulls[0]!([entry('REMOTE', 9), entry('LOCALA', 5)]));
    expect(s.codes()).toEqual(['REMOTE', 'LOCALA']);
    expect(s.storedCodes('tw.rooms.u1')).toEqual(['REMOTE', 'LOCALA']);
    expect(s.pushes.map((p) => p.rooms.map((r) => r.room))).toEqual([['REMOTE', 'LOCALA']]);
  });

  it('keeps a room joined while the pull runs, and pushes it with the account\'s list', async () => {
    const s = setup({ 'tw.rooms.u1': [entry('LOCALA', 5)] }, 'u1');
    // A join during the pull: the shell sets the list, which pushes it.
    act(() => s.hook.result.current[1](s.store.addRoom({ room: 'JOINED', secret: 'SECRET23', title: 'Den' })));
    await act(async () => s.pulls[0]!([entry('REMOTE', 9), entry('LOCALA', 5)]));
    expect(s.codes()).toEqual(['JOINED', 'REMOTE', 'LOCALA']);
    expect(s.storedCodes('tw.rooms.u1')).toEqual(['JOINED', 'REMOTE', 'LOCALA']);
    expect(s.pushes.map((p) => p.rooms.map((r) => r.room))).toEqual([['JOINED', 'LOCALA'], ['JOINED', 'REMOTE', 'LOCALA']]);
  });

  it('keeps a room another tab of the same user saved while the pull or a push ran, and pushes it', async () => {
    const s = setup({ 'tw.rooms.u1': [entry('LOCALA', 5)] }, 'u1');
    // The other tab shares the local storage and saves its room there under this tab's list.
    const otherTabSaves = (list: SavedRoom[]) => s.local.setItem('tw.rooms.u1', JSON.stringify(list));
    otherTabSaves([entry('TABTWO', 8), entry('LOCALA', 5)]);
    await act(async () => s.pulls[0]!([entry('REMOTE', 9), entry('LOCALA', 5)]));
    expect(s.storedCodes('tw.rooms.u1')).toEqual(['REMOTE', 'TABTWO', 'LOCALA']);
    expect(s.codes()).toEqual(['REMOTE', 'TABTWO', 'LOCALA']);
    expect(s.pushes[0]!.rooms.map((r) => r.room)).toEqual(['REMOTE', 'TABTWO', 'LOCALA']);
    // A conflict merged while the other tab saved one more.
    otherTabSaves([entry('TABTRE', 11), ...s.store.loadRooms()]);
    await act(async () => s.pushes[0]!.answer([entry('THIRDC', 10), entry('REMOTE', 9), entry('LOCALA', 5)]));
    expect(s.storedCodes('tw.rooms.u1')).toEqual(['TABTRE', 'THIRDC', 'REMOTE', 'TABTWO', 'LOCALA']);
    expect(s.codes()).toEqual(['TABTRE', 'THIRDC', 'REMOTE', 'TABTWO', 'LOCALA']);
  });

  it('keeps the list a conflict merged in, for the follow-up push and for a change', async () => {
    const s = setup({ 'tw.rooms.u1': [entry('LOCALA', 5)] }, 'u1');
    await act(async () => s.pulls[0]!([entry('LOCALA', 5)]));
    await act(async () => s.pushes[0]!.answer([entry('OTHERB', 7), entry('LOCALA', 5)]));
    expect(s.codes()).toEqual(['OTHERB', 'LOCALA']);
    act(() => s.hook.result.current[1](s.store.forgetRoom('LOCALA')));
    await act(async () => s.pushes[1]!.answer([entry('THIRDC', 8), entry('OTHERB', 7)]));
    expect(s.codes()).toEqual(['THIRDC', 'OTHERB']);
    expect(s.storedCodes('tw.rooms.u1')).toEqual(['THIRDC', 'OTHERB']);
  });

  it('pushes the local list when the account holds none or the pull fails, and drops a pull of a former user', async () => {
    const s = setup({ 'tw.rooms.u1': [entry('LOCALA', 5)], 'tw.rooms.u2': [entry('SECOND', 3)] }, 'u1');
    s.hook.rerender({ user: 'u2', open: null });
    expect(s.codes()).toEqual(['SECOND']);
    await act(async () => s.pulls[0]!([entry('STALEX', 9)]));
    expect(s.pushes).toEqual([]);
    // A new account holds no list: the rooms saved here become its list.
    await act(async () => s.pulls[1]!(null));
    expect(s.codes()).toEqual(['SECOND']);
    expect(s.storedCodes('tw.rooms.u2')).toEqual(['SECOND']);
    expect(s.pushes.map((p) => p.rooms.map((r) => r.room))).toEqual([['SECOND']]);
    // A pull that fails leaves the local list as it is and still offers it to the account.
    s.hook.rerender({ user: 'u1', open: null });
    await act(async () => s.pulls[2]!(new Error('network')));
    expect(s.codes()).toEqual(['LOCALA']);
    expect(s.pushes.map((p) => p.rooms.map((r) => r.room))).toEqual([['SECOND'], ['LOCALA']]);
    // A conflict on that push merges the account's list in.
    await act(async () => s.pushes[1]!.answer([entry('OTHERB', 7), entry('LOCALA', 5)]));
    expect(s.codes()).toEqual(['OTHERB', 'LOCALA']);
    expect(s.storedCodes('tw.rooms.u1')).toEqual(['OTHERB', 'LOCALA']);
  });

  it('signed in, stores a rename of the open room without a push of its own; the next change carries it', async () => {
    const s = setup({ 'tw.rooms.u1': [entry('LOCALA', 5, 'Old')] }, 'u1');
    // The account held no list: the sign-in pushes the local one.
    await act(async () => s.pulls[0]!(null));
    const pushed = () => s.pushes.map((p) => p.rooms.map((r) => [r.room, r.title]));
    expect(pushed()).toEqual([[['LOCALA', 'Old']]]);
    s.hook.rerender({ user: 'u1', open: { code: 'LOCALA', title: 'Renamed' } });
    expect(s.hook.result.current[0].map((r) => r.title)).toEqual(['Renamed']);
    expect(pushed()).toEqual([[['LOCALA', 'Old']]]);
    act(() => s.hook.result.current[1](s.store.addRoom({ room: 'NEWONE', secret: 'SECRET23', title: 'New' })));
    expect(pushed()).toEqual([[['LOCALA', 'Old']], [['NEWONE', 'New'], ['LOCALA', 'Renamed']]]);
  });

  it('signed out: the guest list, nothing pulled or pushed; the open room is renamed locally only', async () => {
    const s = setup({ 'tw.rooms': [entry('GUESTR', 5, 'Old')] }, null);
    act(() => s.hook.result.current[1](s.store.addRoom({ room: 'NEWONE', secret: 'SECRET23', title: 'New' })));
    s.hook.rerender({ user: null, open: { code: 'GUESTR', title: 'Renamed' } });
    expect(s.hook.result.current[0].map((r) => [r.room, r.title])).toEqual([['NEWONE', 'New'], ['GUESTR', 'Renamed']]);
    expect(s.pulls.length + s.pushes.length).toBe(0);
  });
});
