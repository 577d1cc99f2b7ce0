// @vitest-environment happy-dom
import { DisconnectReason, RoomEvent } from 'livekit-client';
import { describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../api/apiError';
import { createRoomAdmin, type AdminApi } from './roomAdmin';
import { RoomController } from '../roomController';
import { fakeDeps } from '../testController';
import type { RoomInfoState } from './tokenReply';

const INFO: RoomInfoState = { persistent: false, persistentUntil: null, max: 6, motd: 'old', audio: {}, sfx: [], banned: ['c-gone'] };
const CLIP = { id: 'k1', label: 'Boop', url: 'https://svc.test/k1' };

function setup(info: RoomInfoState | null = INFO, access: { code: string; roomToken: string } | null = { code: 'ROOM42', roomToken: 'rt' }) {
  const state = { info };
  const host = {
    access: () => access,
    roomInfo: () => state.info,
    setRoomInfo: vi.fn((next: RoomInfoState) => void (state.info = next)),
    setRoomClips: vi.fn(),
  };
  const answer = vi.fn(async (..._args: unknown[]): Promise<Record<string, unknown>> => ({}));
  const api = Object.fromEntries(
    ['rename', 'kick', 'moderate', 'setAdmin', 'persist', 'setMotd', 'ban', 'unban', 'roomAdminInfo', 'uploadSfx', 'deleteSfx'].map((k) => [k, answer]),
  ) as unknown as AdminApi;
  return { admin: createRoomAdmin(host, api), host, answer, state };
}

type Admin = ReturnType<typeof setup>['admin'];
const upload = { arrayBuffer: async () => new Uint8Array([0x49, 0x44, 0x33, 0xff]).buffer };

// Each operation, the service call it makes with room code and token, and its own arguments.
const operations: Array<[string, (a: Admin) => Promise<string | null>, unknown[]]> = [
  ['rename', (a) => a.rename('New'), ['New']],
  ['kick', (a) => a.kick('c-bo'), ['c-bo']],
  ['moderate', (a) => a.moderate('c-bo', 'chatoff'), ['c-bo', 'chatoff']],
  ['setAdmin', (a) => a.setAdmin('c-bo', false), ['c-bo', false]],
  ['setPersistent', (a) => a.setPersistent(true), [true]],
  ['setMotd', (a) => a.setMotd('Hi'), ['Hi']],
  ['ban', (a) => a.ban('c-bo'), ['c-bo']],
  ['unban', (a) => a.unban('c-gone'), ['c-gone']],
  ['loadAdminInfo', (a) => a.loadAdminInfo(), []],
  ['uploadSfx', (a) => a.uploadSfx(upload, 'Boop'), ['Boop', 'SUQz/w==']],
  ['deleteSfx', (a) => a.deleteSfx('k1'), ['k1']],
];

describe('room administration', () => {
  it.each(operations)('%s calls the service with the room and its token, and answers its error code or server_error', async (_name, run, args) => {
    const { admin, answer } = setup();
    expect(await run(admin)).toBeNull();
    expect(answer).toHaveBeenCalledWith('ROOM42', 'rt', ...args);
    answer.mockRejectedValueOnce(new ApiError('forbidden', 403));
    expect(await run(admin)).toBe('forbidden');
    answer.mockRejectedValueOnce(new TypeError('boom'));
    expect(await run(admin)).toBe('server_error');
  });

  it.each(operations)('%s answers "unauthorized" without a room token and sends nothing', async (_name, run) => {
    const { admin, answer } = setup(INFO, null);
    expect(await run(admin)).toBe('unauthorized');
    expect(answer).not.toHaveBeenCalled();
  });

  it.each([
    ['setPersistent over room info keeps the ban list', INFO, (a: Admin) => a.setPersistent(true),
      { persistent: true, persistentUntil: 99, max: 0, banned: ['c-new'] }, { ...INFO, persistent: true, persistentUntil: 99, max: 0 }],
    ['setPersistent without room info takes the reply alone', null, (a: Admin) => a.setPersistent(true),
      { persistent: true, max: 0, banned: ['c-new'] }, { persistent: true, persistentUntil: null, max: 0, motd: '', audio: {}, sfx: [] }],
    ['setPersistent takes no field of the wrong type', INFO, (a: Admin) => a.setPersistent(true),
      { motd: 5, persistent: 'yes', persistentUntil: { d: 1 }, max: 'all', audio: 7, sfx: 'none', banned: 'c-x' }, INFO],
    ['setPersistent keeps the typed fields of a mixed reply', INFO, (a: Admin) => a.setPersistent(true),
      { persistent: true, persistentUntil: '2027-01-01', motd: ['x'], audio: { bitrate: '64k' } }, { ...INFO, persistent: true, persistentUntil: '2027-01-01', audio: {} }],
    ['setMotd', INFO, (a: Admin) => a.setMotd(' Hi '), { motd: 'Hi' }, { ...INFO, motd: 'Hi' }],
    ['ban', INFO, (a: Admin) => a.ban('c-bo'), { banned: ['c-gone', 'c-bo'] }, { ...INFO, banned: ['c-gone', 'c-bo'] }],
    ['unban', INFO, (a: Admin) => a.unban('c-gone'), { banned: [] }, { ...INFO, banned: [] }],
    ['loadAdminInfo without a ban list', INFO, (a: Admin) => a.loadAdminInfo(), { motd: 'new' }, { ...INFO, banned: [], motd: 'new' }],
    ['loadAdminInfo without a motd', INFO, (a: Admin) => a.loadAdminInfo(), { banned: ['c-x'] }, { ...INFO, banned: ['c-x'] }],
    ['uploadSfx', INFO, (a: Admin) => a.uploadSfx(upload, 'Boop'), { sfx: [CLIP, { id: 1 }] }, { ...INFO, sfx: [CLIP] }],
    ['deleteSfx', { ...INFO, sfx: [CLIP] }, (a: Admin) => a.deleteSfx('k1'), { sfx: [] }, INFO],
    ['ban changes no room info that is not there', null, (a: Admin) => a.ban('c-bo'), { banned: ['c-bo'] }, null],
  ])('%s', async (_what, info, run, reply, after) => {
    const { admin, answer, state } = setup(info);
    answer.mockResolvedValueOnce(reply);
    expect(await run(admin)).toBeNull();
    expect(state.info).toEqual(after);
  });

  it('hands the room\'s new clip list to the sounds even without room info', async () => {
    const { admin, answer, host } = setup(null);
    answer.mockResolvedValueOnce({ sfx: [CLIP] });
    await admin.deleteSfx('other');
    expect(host.setRoomClips).toHaveBeenCalledWith([CLIP]);
  });

  it('on the controller answers "unauthorized" before any join and while a dropped room rejoins', async () => {
    const fakes = fakeDeps();
    const controller = new RoomController({ pttKey: 'F8', noise: false }, fakes.deps);
    expect(await controller.kick('c-bo')).toBe('unauthorized');
    await controller.join({ invite: 'ABCDEF-GHJKLMNP', name: 'Ada', micOn: false, noise: false });
    expect(await controller.moderate('c-bo', 'mute')).toBeNull();
    expect(fakes.deps.api.moderate).toHaveBeenCalledWith('ABCDEF', 'tok-1', 'c-bo', 'mute');

    vi.spyOn(console, 'error').mockImplementation(() => {});
    fakes.deps.setTimeout = () => undefined as never;
    fakes.lastRoom().emit(RoomEvent.Disconnected, DisconnectReason.SIGNAL_CLOSE);
    await vi.waitFor(() => expect(controller.getSnapshot().status).toBe('reconnecting'));
    expect(await controller.rename('Again')).toBe('unauthorized');
    expect(fakes.deps.api.rename).not.toHaveBeenCalled();
    await controller.leave();
  });
});
