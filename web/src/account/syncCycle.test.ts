import { describe, expect, it } from 'vitest';
import { memoryStore } from '../api/testing';
import type { SavedRoom } from './roomList';
import { createSavedRooms } from './savedRooms';
import { createSyncCycle } from './syncCycle';

const room = (code: string, lastJoined: number): SavedRoom => ({ room: code, secret: 'S', title: code, lastJoined });

function setup(account: { pullRooms?: (l: readonly SavedRoom[]) => Promise<SavedRoom[] | null>; pushRooms?: (l: SavedRoom[]) => Promise<SavedRoom[]> } = {}) {
  const local = memoryStore({ 'tw.rooms': JSON.stringify([room('GUEST1', 1)]) });
  const rooms = createSavedRooms({ local, now: () => 100 });
  const shown: string[][] = [];
  const pushed: string[][] = [];
  const cycle = createSyncCycle({
    rooms,
    account: {
      pullRooms: account.pullRooms ?? (async () => null),
      pushRooms: async (list) => {
        pushed.push(list.map((r) => r.room));
        return account.pushRooms ? account.pushRooms(list) : list;
      },
    },
    show: (list) => shown.push(list.map((r) => r.room)),
  });
  return { local, rooms, cycle, shown, pushed };
}

describe('sync cycle', () => {
  it('at sign-in shows the moved guest list, then the merged one, and pushes it', async () => {
    const w = setup({ pullRooms: async (l) => [room('REMOTE', 50), ...l] });
    await w.cycle.userChanged('u1');
    expect(w.shown).toEqual([['GUEST1'], ['REMOTE', 'GUEST1']]);
    expect(w.pushed).toEqual([['REMOTE', 'GUEST1']]);
    expect(JSON.parse(w.local.data.get('tw.rooms.u1')!).map((r: SavedRoom) => r.room)).toEqual(['REMOTE', 'GUEST1']);
  });

  it('a failed pull shows and pushes the local list', async () => {
    const w = setup({ pullRooms: async () => { throw new Error('network'); } });
    await w.cycle.userChanged('u1');
    expect(w.pushed).toEqual([['GUEST1']]);
  });

  it('drops a pull whose user changed meanwhile', async () => {
    let release: (l: SavedRoom[] | null) => void = () => undefined;
    const w = setup({ pullRooms: () => new Promise((done) => (release = done)) });
    const first = w.cycle.userChanged('u1');
    await w.cycle.userChanged(null);
    release([room('LATE', 99)]);
    await first;
    expect(w.pushed).toEqual([]);
    expect(w.local.data.get('tw.rooms.u1')).not.toContain('LATE');
  });

  it('pushes joins and removals while signed in, takes a merged reply, and pushes no rename', async () => {
    // The account holds a room from elsewhere, which the first push after the join merges in.
    const w = setup({ pushRooms: async (l) => (l.some((r) => r.room === 'NEW001') && !l.some((r) => r.room === 'OTHER1') ? [...l, room('OTHER1', 0)] : l) });
    await w.cycle.userChanged('u1');
    await w.cycle.joined({ room: 'NEW001', secret: 's', title: 'n' });
    expect(w.shown.at(-1)).toEqual(['NEW001', 'GUEST1', 'OTHER1']);
    await w.cycle.forgotten('GUEST1');
    w.cycle.renamed('NEW001', 'Renamed');
    expect(w.pushed).toEqual([['GUEST1'], ['NEW001', 'GUEST1'], ['NEW001', 'OTHER1']]);
    expect(w.rooms.loadRooms().map((r) => r.title)).toEqual(['Renamed', 'OTHER1']);
  });

  it('a guest’s changes stay local', async () => {
    const w = setup();
    await w.cycle.userChanged(null);
    await w.cycle.joined({ room: 'G2', secret: 's', title: '' });
    expect(w.pushed).toEqual([]);
    expect(w.shown.at(-1)).toEqual(['G2', 'GUEST1']);
  });
});
