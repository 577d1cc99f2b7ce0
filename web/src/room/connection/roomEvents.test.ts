// @vitest-environment happy-dom
import { DisconnectReason, RoomEvent, Track } from 'livekit-client';
import { describe, expect, it, vi } from 'vitest';
import type { JoinOptions } from '../roomTypes';
import { controllerTestHooks, FakeParticipant, startedController as setup } from '../testController';

const CODE = 'ABCDEF-GHJKLMNP';
const byCode: JoinOptions = { invite: CODE, title: 'Saved title', name: 'Ada', micOn: true, noise: true };

const participant = (identity: string, name = '') => new FakeParticipant(identity, [], { name });

controllerTestHooks('error');

describe('room events', () => {
  async function joined() {
    const s = setup();
    await s.controller.join(byCode);
    return { ...s, room: s.lastRoom() };
  }

  it('announces arrivals and departures with a line, a sound, and the own state for newcomers', async () => {
    const { room, deps, view } = await joined();
    const before = room.published.length;
    room.emit(RoomEvent.ParticipantConnected, participant('c-bo', 'Bo'));
    room.emit(RoomEvent.ParticipantDisconnected, participant('c-cy'));
    expect(view().messages.map((m) => [m.text, m.system, m.name])).toEqual([
      ['Bo ·joined', true, ''],
      ['c-cy ·left', true, ''],
    ]);
    expect(deps.sounds.playJoinLeave.mock.calls).toEqual([['join'], ['leave']]);
    expect(room.published).toHaveLength(before + 1);
  });

  it('keeps remote audio in the hidden container until unsubscribed or left', async () => {
    const { controller, room } = await joined();
    const element = document.createElement('audio');
    // LiveKit has detached the elements already when it reports the unsubscription.
    const track = { kind: Track.Kind.Audio, attach: () => element, detach: () => [] };
    room.emit(RoomEvent.TrackSubscribed, track, {}, participant('c-bo'));
    const box = document.getElementById('tw-audio')!;
    expect([box.style.display, box.contains(element)]).toEqual(['none', true]);
    room.emit(RoomEvent.TrackUnsubscribed, track);
    expect(box.children).toHaveLength(0);
    room.emit(RoomEvent.TrackSubscribed, { ...track, attach: () => document.createElement('audio') }, {}, participant('c-bo'));
    await controller.leave();
    expect(box.children).toHaveLength(0);
  });

  it.each([
    ['{"title":"Hall","persistent":true}', 'Hall', { persistent: true, max: 0 }],
    ['{"title":"Hall","persistent":false}', 'Hall', { persistent: false, max: 6 }],
    ['{"title":"  ","persistent":"yes"}', 'Saved title', { persistent: false, max: 6 }],
    ['not json', 'Saved title', { persistent: false, max: 6 }],
  ])('room metadata %s gives title %s and %o', async (metadata, title, info) => {
    const { room, view } = await joined();
    room.emit(RoomEvent.RoomMetadataChanged, metadata);
    expect(view().title).toBe(title);
    expect(view().roomInfo).toMatchObject(info);
  });

  it('follows the own role, reconnection, media and encryption errors', async () => {
    const { room, deps, view } = await joined();
    room.localParticipant.metadata = '{"role":"owner"}';
    room.emit(RoomEvent.ParticipantMetadataChanged, '', room.localParticipant);
    const bo = room.arrive('c-bo', { metadata: '{"role":"admin"}' });
    room.emit(RoomEvent.ParticipantMetadataChanged, '', bo);
    expect(view().myRole).toBe('owner');
    room.emit(RoomEvent.Reconnecting);
    expect(view().status).toBe('reconnecting');
    room.emit(RoomEvent.Reconnected);
    expect(view().status).toBe('connected');
    room.emit(RoomEvent.EncryptionError, new Error('decrypt failed'));
    expect(deps.report).toHaveBeenCalledWith('warn', 'e2ee: decrypt failed');
    room.emit(RoomEvent.MediaDevicesError, new Error('no device'));
    expect(view()).toMatchObject({ status: 'connected', error: 'errMic' });
  });

  it.each([
    [DisconnectReason.PARTICIPANT_REMOVED, 'kicked'],
    [DisconnectReason.ROOM_DELETED, null],
    [DisconnectReason.DUPLICATE_IDENTITY, null],
    [DisconnectReason.CLIENT_INITIATED, null],
  ])('disconnect reason %s leaves without rejoining (error %s)', async (reason, error) => {
    vi.useFakeTimers();
    const { room, deps, view } = await joined();
    room.emit(RoomEvent.Disconnected, reason);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(view()).toMatchObject({ status: 'idle', error, invite: null, roomInfo: null, title: '' });
    expect(deps.api.token).toHaveBeenCalledTimes(1);
  });

  it('leave with no room resets everything and keeps the error until it is cleared', async () => {
    const { controller, deps, view } = setup();
    await controller.join({ ...byCode, invite: 'x' });
    await controller.leave();
    expect(view()).toMatchObject({ status: 'idle', error: 'errCodeFull', messages: [], invite: null, roomInfo: null, myRole: 'member' });
    expect(deps.sounds.setRoomClips).toHaveBeenLastCalledWith([]);
    controller.clearError();
    expect(view().error).toBeNull();
  });
});
