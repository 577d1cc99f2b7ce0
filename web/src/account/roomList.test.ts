import { describe, expect, it } from 'vitest';
import { cleanRoomList, mergeRooms, type SavedRoom } from './roomList';

const r = (room: string, lastJoined?: number, title = room.toLowerCase(), secret = `S${room}`): SavedRoom => ({
  room, secret, title, ...(lastJoined === undefined ? {} : { lastJoined }),
});
const codes = (list: SavedRoom[]) => list.map((e) => e.room);

describe('mergeRooms', () => {
  it.each<[string, SavedRoom[], SavedRoom[], SavedRoom[]]>([
    ['disjoint lists, newest first', [r('A', 10), r('B', 30)], [r('C', 20)], [r('B', 30), r('C', 20), r('A', 10)]],
    ['an overlap: the later join wins with its title and secret', [r('A', 10, 'old', 'S1')], [r('A', 20, 'new', 'S2')], [r('A', 20, 'new', 'S2')]],
    ['an overlap: an earlier remote entry loses', [r('A', 20, 'mine')], [r('A', 10, 'theirs')], [r('A', 20, 'mine')]],
    ['a tie keeps the first list’s entry', [r('A', 10, 'local', 'L')], [r('A', 10, 'remote', 'R')], [r('A', 10, 'local', 'L')]],
    ['equal times keep the order of first appearance', [r('B', 5), r('A', 5)], [r('C', 5), r('A', 5)], [r('B', 5), r('A', 5), r('C', 5)]],
    ['a missing time sorts last and loses to any time', [r('A'), r('B', 1)], [r('A', 2, 'timed')], [r('A', 2, 'timed'), r('B', 1)]],
    ['two empty lists', [], [], []],
  ])('%s', (_name, first, second, merged) => {
    expect(mergeRooms(first, second)).toEqual(merged);
  });

  it('keeps the 12 newest of more than 12 rooms', () => {
    const mine = Array.from({ length: 8 }, (_, i) => r(`L${i}`, i * 2));
    const theirs = Array.from({ length: 8 }, (_, i) => r(`R${i}`, i * 2 + 1));
    const merged = mergeRooms(mine, theirs);
    expect(merged).toHaveLength(12);
    expect(merged.map((e) => e.lastJoined)).toEqual([15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4]);
  });
});

describe('cleanRoomList', () => {
  it('drops entries without room or secret and reads anything but a list as empty', () => {
    const read = cleanRoomList([
      { room: 'A', secret: 'S', title: 'T', lastJoined: 3, extra: 1 },
      { room: 'B' },
      { secret: 'S' },
      { room: '', secret: 'S' },
      { room: 7, secret: 'S' },
      null,
      'A',
      { room: 'C', secret: 'S', lastJoined: 'yesterday' },
    ]);
    expect(read).toEqual([{ room: 'A', secret: 'S', title: 'T', lastJoined: 3 }, { room: 'C', secret: 'S', title: '' }]);
    expect(codes(cleanRoomList({ room: 'A', secret: 'S' }))).toEqual([]);
    expect(cleanRoomList(null)).toEqual([]);
  });
});
