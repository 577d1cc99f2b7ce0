import { describe, expect, it } from 'vitest';
import { memoryStore, refusingStore } from '../api/testStores';
import { createSavedRooms } from './savedRooms';

const entry = (room: string, lastJoined: number) => ({ room, secret: `S${room}`, title: room, lastJoined });

function setup(entries: Record<string, string> = {}) {
  const local = memoryStore(entries);
  let clock = 1000;
  return { local, rooms: createSavedRooms({ local, now: () => (clock += 1) }) };
}

describe('saved rooms', () => {
  it('puts an added room first with a new time, moves a known one up and keeps 12', () => {
    const { rooms } = setup();
    for (let i = 0; i < 12; i += 1) rooms.addRoom({ room: `R${i}`, secret: 's', title: `t${i}` });
    const moved = rooms.addRoom({ room: 'R3', secret: 's2', title: 'again' });
    expect(moved[0]).toEqual({ room: 'R3', secret: 's2', title: 'again', lastJoined: 1013 });
    expect(moved.filter((r) => r.room === 'R3')).toHaveLength(1);
    const thirteenth = rooms.addRoom({ room: 'NEW', secret: 's', title: 'new' });
    expect(thirteenth).toHaveLength(12);
    expect(thirteenth.map((r) => r.room)).not.toContain('R0');
    expect(rooms.loadRooms()).toEqual(thirteenth);
  });

  it('forgets, renames and replaces', () => {
    const { rooms } = setup({ 'tw.rooms': JSON.stringify([entry('A', 2), entry('B', 1)]) });
    expect(rooms.renameRoom('B', 'Bee').map((r) => r.title)).toEqual(['A', 'Bee']);
    expect(rooms.forgetRoom('A').map((r) => r.room)).toEqual(['B']);
    const many = Array.from({ length: 15 }, (_, i) => entry(`M${i}`, 100 - i));
    expect(rooms.replaceRooms(many)).toEqual(many.slice(0, 12));
  });

  it.each([['broken JSON', '[{'], ['an object', '{"room":"A","secret":"S"}'], ['entries without room or secret', '[{"room":"A"},{"secret":"S"}]']])(
    'reads %s as empty',
    (_name, stored) => expect(setup({ 'tw.rooms': stored }).rooms.loadRooms()).toEqual([]),
  );

  it('moves the guest list to a user at the first sign-in only, and shows it again to the guest', () => {
    const guestList = JSON.stringify([entry('G', 1)]);
    const { local, rooms } = setup({ 'tw.rooms': guestList });
    rooms.selectRoomsKey('u1');
    expect(rooms.loadRooms().map((r) => r.room)).toEqual(['G']);
    expect(local.data.has('tw.rooms')).toBe(false);

    // A later first sign-in of another user takes only what the guest saved since.
    rooms.selectRoomsKey(null);
    rooms.addRoom({ room: 'H', secret: 's', title: 'h' });
    rooms.selectRoomsKey('u2');
    expect(rooms.loadRooms().map((r) => r.room)).toEqual(['H']);

    // A user whose list exists leaves the guest list where it is.
    rooms.selectRoomsKey(null);
    rooms.addRoom({ room: 'I', secret: 's', title: 'i' });
    rooms.selectRoomsKey('u1');
    expect(rooms.loadRooms().map((r) => r.room)).toEqual(['G']);
    rooms.selectRoomsKey(null);
    expect(rooms.loadRooms().map((r) => r.room)).toEqual(['I']);
  });

  it('a first sign-in without a guest list starts the user with an empty list', () => {
    const { local, rooms } = setup();
    rooms.selectRoomsKey('u1');
    expect(local.data.get('tw.rooms.u1')).toBe('[]');
  });

  it('keeps the guest list when it cannot be written under the user', () => {
    const base = memoryStore({ 'tw.rooms': JSON.stringify([entry('G', 1)]) });
    const full = { ...base, setItem: () => { throw new Error('QuotaExceededError'); } };
    const rooms = createSavedRooms({ local: full, now: () => 1 });
    rooms.selectRoomsKey('u1');
    expect(base.data.has('tw.rooms')).toBe(true);
    expect(() => createSavedRooms({ local: refusingStore(), now: () => 1 }).addRoom({ room: 'A', secret: 's', title: '' })).not.toThrow();
  });
});
