// @vitest-environment happy-dom
import { RoomEvent, Track } from 'livekit-client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RoomController, type JoinOptions } from './roomController';
import { fakeDeps, goodReply, type FakeRoom } from './testing';

const byCode: JoinOptions = { invite: 'ABCDEF-GHJKLMNP', title: 'Den', name: 'Ada', micOn: true, noise: true };

function setup(stored: Record<string, string> = {}) {
  const fakes = fakeDeps();
  for (const [k, v] of Object.entries(stored)) fakes.stored.set(k, v);
  const controller = new RoomController({ pttKey: 'F8', noise: true }, fakes.deps);
  const stop = controller.start();
  const view = () => controller.getSnapshot();
  /** Joins; `prepare` scripts the new room before it connects. */
  const join = async (options: Partial<JoinOptions> = {}, prepare?: (room: FakeRoom) => void) => {
    const create = fakes.deps.createRoom;
    fakes.deps.createRoom = (o) => {
      const room = create(o) as unknown as FakeRoom;
      prepare?.(room);
      return room as never;
    };
    expect(await controller.join({ ...byCode, ...options })).not.toBeNull();
    return fakes.lastRoom();
  };
  const mic = () => fakes.lastRoom().localParticipant.getTrackPublication(Track.Source.Microphone);
  const lastState = () => fakes.lastRoom().published.filter((p) => p.topic === 'tw.state').at(-1)?.json;
  const row = (identity: string) => view().peers.find((p) => p.identity === identity);
  return { ...fakes, controller, stop, view, join, mic, lastState, row };
}

const deferred = () => {
  let resolve!: () => void;
  const promise = new Promise<void>((ok) => (resolve = ok));
  return { promise, resolve };
};

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  document.body.replaceChildren();
});

describe('the microphone', () => {
  it('joining with it off publishes nothing; the first toggle publishes it with the cap and the processor, later ones mute and unmute', async () => {
    const s = setup();
    await s.join({ micOn: false });
    expect(s.mic()).toBeUndefined();
    expect(s.lastState()).toMatchObject({ micOff: true, deafened: false });

    s.log.length = 0;
    await s.controller.toggleMic();
    expect(s.log.filter((l) => !l.startsWith('publish'))).toEqual(['mic true default 48000', 'noise true', 'processor tw-voice']);
    // Our suppression is on, so the webview's own is off.
    expect(s.mic()!.track.mediaStreamTrack.constraints).toEqual({ noiseSuppression: false });
    expect(s.view().media.micOn).toBe(true);
    expect(s.lastState()).toMatchObject({ micOff: false });

    await s.controller.toggleMic();
    await s.controller.toggleMic();
    expect(s.log.filter((l) => /mute/.test(l))).toEqual(['mute microphone', 'unmute microphone']);
    expect(s.deps.voice.createVoiceProcessor).toHaveBeenCalledTimes(1);
  });

  it('a microphone taken away by a moderator is not published again until it is given back', async () => {
    const s = setup();
    const room = await s.join({ micOn: false });
    room.localParticipant.permissions = { canPublish: false };
    room.emit(RoomEvent.ParticipantPermissionsChanged, undefined, room.localParticipant);
    await s.controller.toggleMic();
    expect(s.mic()).toBeUndefined();
    expect(s.view().error).toBeNull();

    room.localParticipant.permissions = { canPublish: true };
    room.emit(RoomEvent.ParticipantPermissionsChanged, undefined, room.localParticipant);
    await vi.waitFor(() => expect(s.mic()).toBeDefined());
  });

  it('a toggle while the first publish is under way closes it once published', async () => {
    const s = setup();
    const publish = deferred();
    await s.join({ micOn: false }, (room) => (room.localParticipant.micResult = () => publish.promise));
    const on = s.controller.toggleMic();
    await vi.waitFor(() => expect(s.log).toContain('mic true default 48000'));
    const off = s.controller.toggleMic();
    publish.resolve();
    await Promise.all([on, off]);
    expect(s.log.filter((l) => l.startsWith('mic '))).toEqual(['mic true default 48000']);
    expect(s.mic()!.isMuted).toBe(true);
  });

  it('switching noise suppression swaps ours and the webview’s, keeping the other capture constraints', async () => {
    const s = setup();
    await s.join();
    const capture = s.mic()!.track.mediaStreamTrack;
    capture.constraints = { echoCancellation: true, noiseSuppression: false };
    await s.controller.setNoise(false);
    expect(s.deps.voice.setNoiseSuppression).toHaveBeenLastCalledWith(false);
    expect(capture.constraints).toEqual({ echoCancellation: true, noiseSuppression: true });
    expect(s.view().media.noise).toBe(false);
    expect(s.deps.voice.createVoiceProcessor).toHaveBeenCalledTimes(1);
  });

  it('a processor that cannot be installed leaves the microphone published without it', async () => {
    const s = setup();
    s.deps.voice.createVoiceProcessor.mockImplementationOnce(() => {
      throw new Error('no AudioWorklet');
    });
    await s.join();
    expect(s.mic()).toBeDefined();
    expect(s.deps.report).toHaveBeenCalledWith('warn', 'voice processor failed: no AudioWorklet');
    expect(s.view().error).toBeNull();
  });

  it('with push-to-talk it opens at the first press, beeps on press and release, and stays shut while deafened', async () => {
    const s = setup();
    await s.controller.setPttEnabled(true);
    expect(s.bindings).toEqual([]);
    await s.join();
    expect(s.mic()).toBeUndefined();
    const binding = s.bindings[0]!;
    expect(binding.key).toBe('F8');

    binding.press(true);
    await vi.waitFor(() => expect(s.mic()).toBeDefined());
    expect(s.view().media.held).toBe(true);
    binding.press(false);
    await vi.waitFor(() => expect(s.mic()!.isMuted).toBe(true));
    expect(s.deps.sounds.beep.mock.calls).toEqual([['on'], ['off']]);

    await s.controller.toggleDeafen();
    binding.press(true);
    await vi.waitFor(() => expect(s.view().media.held).toBe(true));
    expect(s.mic()!.isMuted).toBe(true);
    expect(s.deps.sounds.beep).toHaveBeenCalledTimes(2);
    binding.press(false);

    s.controller.setPttKey('F9');
    expect([binding.released, s.bindings[1]?.key]).toEqual([true, 'F9']);
    await s.controller.setPttEnabled(false);
    expect(s.bindings[1]!.released).toBe(true);
    await s.controller.toggleDeafen();
    expect(s.mic()!.isMuted).toBe(false);
  });

  it('a binding that arrives after push-to-talk was switched off is released at once', async () => {
    const s = setup();
    await s.join();
    const late = deferred();
    const binding = { release: vi.fn() };
    s.deps.voice.bindPushToTalk.mockImplementationOnce(() => late.promise.then(() => binding));
    await s.controller.setPttEnabled(true);
    await s.controller.setPttEnabled(false);
    late.resolve();
    await vi.waitFor(() => expect(binding.release).toHaveBeenCalled());
  });
});

describe('devices', () => {
  const device = (deviceId: string) => ({ deviceId, kind: 'audioinput', label: deviceId, groupId: '' }) as MediaDeviceInfo;

  it('reads both lists at start and at each device change, until the controller ends', async () => {
    const s = setup();
    await vi.waitFor(() => expect(s.deps.devices.list).toHaveBeenCalledTimes(2));
    s.deviceList.inputs = [device('mic-1')];
    s.deviceChange();
    await vi.waitFor(() => expect(s.view().devices.inputs).toEqual([device('mic-1')]));
    s.stop();
    expect(s.deviceChange()).toBeUndefined();
    expect(s.deps.devices.list).toHaveBeenCalledTimes(4);
  });

  it('joins with the stored choice and forgets a choice that left a non-empty list', async () => {
    const s = setup({ 'tw.micId': 'usb', 'tw.speakerId': 'hdmi' });
    expect(s.view()).toMatchObject({ micId: 'usb', speakerId: 'hdmi' });
    const room = await s.join();
    expect(room.options.audioCaptureDefaults).toMatchObject({ deviceId: 'usb' });
    expect(room.options.audioOutput).toEqual({ deviceId: 'hdmi' });
    expect(s.log).toContain('mic true usb 48000');

    // Lists that are still empty say nothing about the choice.
    await s.controller.refreshDevices();
    expect(s.view()).toMatchObject({ micId: 'usb', speakerId: 'hdmi' });

    s.deviceList.inputs = [device('default')];
    s.deviceList.outputs = [device('default')];
    await s.controller.refreshDevices();
    expect(s.view()).toMatchObject({ micId: '', speakerId: '' });
    expect(Object.fromEntries(s.stored)).toMatchObject({ 'tw.micId': '', 'tw.speakerId': '' });
    expect(s.log).toContain('restart {"noiseSuppression":false,"echoCancellation":true,"autoGainControl":true}');
    expect(s.log).toContain('switch audiooutput default');
  });

  it('setMic and setSpeaker store the choice and switch the room; an empty id waits for the next join', async () => {
    const s = setup();
    await s.controller.setMic('early');
    expect(s.stored.get('tw.micId')).toBe('early');
    const room = await s.join();
    s.log.length = 0;
    await s.controller.setMic('usb');
    await s.controller.setSpeaker('hdmi');
    await s.controller.setMic('');
    expect(s.log).toEqual(['switch audioinput usb', 'switch audiooutput hdmi']);
    expect(s.view()).toMatchObject({ micId: '', speakerId: 'hdmi' });

    room.switchResult = async () => Promise.reject(new Error('not found'));
    await s.controller.setSpeaker('gone');
    expect(console.warn).toHaveBeenCalledWith('switch speaker', expect.any(Error));
  });

  it('a list that cannot be read is a warning', async () => {
    const s = setup();
    s.deps.devices.list.mockRejectedValueOnce(new Error('denied'));
    await s.controller.refreshDevices();
    expect(console.warn).toHaveBeenCalledWith('devices', expect.any(Error));
  });
});

describe('peers and their volume', () => {
  it('a row for the own and each remote participant, following the room', async () => {
    const s = setup();
    const room = await s.join();
    expect(s.view().peers.map((p) => [p.identity, p.isLocal, p.micOn])).toEqual([['me', true, true]]);
    const bo = room.arrive('c-bo', { name: 'Bo', metadata: '{"role":"admin","cid":"cid-bo"}' });
    expect(s.row('c-bo')).toMatchObject({ name: 'Bo', role: 'admin', cid: 'cid-bo', micOn: false, speaking: false });
    bo.isSpeaking = true;
    room.emit(RoomEvent.ActiveSpeakersChanged, [bo]);
    expect(s.row('c-bo')!.speaking).toBe(true);
    bo.permissions = { canPublish: false };
    room.emit(RoomEvent.ParticipantPermissionsChanged, undefined, bo);
    expect(s.row('c-bo')!.canSpeak).toBe(false);
    room.remoteParticipants.delete('c-bo');
    room.emit(RoomEvent.ParticipantDisconnected, bo);
    expect(s.view().peers).toHaveLength(1);
    await s.controller.leave();
    expect(s.view()).toMatchObject({ peers: [], shares: [] });
  });

  it('a volume is stored by client id, applied when the participant comes back, and clamped', async () => {
    const s = setup({ 'tw.vol.cid-bo': '0.4', 'tw.vol.cid-cy': 'abc' });
    const room = await s.join();
    const bo = room.arrive('c-bo', { metadata: '{"cid":"cid-bo"}' });
    const cy = room.arrive('c-cy', { metadata: '{"cid":"cid-cy"}' });
    expect([bo.volume, cy.volume, s.row('c-bo')!.volume]).toEqual([0.4, 1, 0.4]);

    s.controller.setPeerVolume('c-bo', 1.5);
    s.controller.setPeerVolume('c-cy', -1);
    s.controller.setPeerVolume('nobody', 0);
    expect([bo.volume, cy.volume]).toEqual([1, 0]);
    expect(Object.fromEntries(s.stored)).toEqual({ 'tw.vol.cid-bo': '1', 'tw.vol.cid-cy': '0' });
    expect(s.row('c-cy')!.volume).toBe(0);

    // A recorded volume wins over the stored one when metadata changes later.
    s.stored.set('tw.vol.cid-cy', '0.7');
    room.emit(RoomEvent.ParticipantMetadataChanged, '', cy);
    expect(cy.volume).toBe(0);
  });

  it('a guest’s volume lasts for the room, a rejoin included, and is dropped by leave', async () => {
    vi.useFakeTimers();
    const s = setup();
    const first = await s.join();
    first.arrive('guest').volume = undefined;
    s.controller.setPeerVolume('guest', 0.2);
    expect(s.stored.size).toBe(0);

    first.emit(RoomEvent.Disconnected);
    await vi.advanceTimersByTimeAsync(2_000);
    const second = s.lastRoom();
    expect(second).not.toBe(first);
    expect(second.arrive('guest').volume).toBe(0.2);

    await s.controller.leave();
    const third = await s.join();
    expect(third.arrive('guest').volume).toBe(1);
  });

  it('deafening silences everyone, closes the microphone and says so; undeafening restores both', async () => {
    const s = setup({ 'tw.vol.cid-bo': '0.5' });
    const room = await s.join();
    const bo = room.arrive('c-bo', { metadata: '{"cid":"cid-bo"}' });
    await s.controller.toggleDeafen();
    expect([bo.volume, s.mic()!.isMuted]).toEqual([0, true]);
    expect(s.lastState()).toMatchObject({ micOff: false, deafened: true });
    expect(s.row('me')!.deafened).toBe(true);
    const cy = room.arrive('c-cy');
    expect(cy.volume).toBe(0);
    expect(s.deps.sounds.playJoinLeave.mock.calls).toEqual([['join']]);
    s.controller.setPeerVolume('c-cy', 0.8);
    expect(cy.volume).toBe(0);

    await s.controller.toggleDeafen();
    expect([bo.volume, cy.volume, s.mic()!.isMuted]).toEqual([0.5, 0.8, false]);
    expect(s.lastState()).toMatchObject({ deafened: false });
  });

  it('a failing playback volume is a warning', async () => {
    const s = setup();
    const room = await s.join();
    const bo = room.arrive('c-bo');
    bo.setVolume = () => {
      throw new Error('no element');
    };
    s.controller.setPeerVolume('c-bo', 0.5);
    expect(console.warn).toHaveBeenCalledWith('setVolume', expect.any(Error));
    expect(s.row('c-bo')!.volume).toBe(0.5);
  });
});

describe('the level meter', () => {
  it('ticks every 80 ms while connected; rows follow its step, not each tick', async () => {
    vi.useFakeTimers();
    const s = setup();
    await s.join();
    await vi.advanceTimersByTimeAsync(80);
    expect(s.signal.opened).toBe(1);
    const quiet = s.view().peers;
    await vi.advanceTimersByTimeAsync(400);
    expect(s.view().peers).toBe(quiet);

    s.signal.byte = 160;
    await vi.advanceTimersByTimeAsync(80);
    expect(s.row('me')!.speaking).toBe(true);
    const loud = s.view().peers;
    await vi.advanceTimersByTimeAsync(400);
    expect(s.view().peers).toBe(loud);
    expect(s.signal.opened).toBe(1);

    // A muted microphone does not speak, whatever the meter reads.
    await s.controller.toggleMic();
    expect(s.row('me')!.speaking).toBe(false);

    s.lastRoom().emit(RoomEvent.Reconnecting);
    expect(s.signal.closed).toBe(1);
    await vi.advanceTimersByTimeAsync(400);
    expect(s.signal.opened).toBe(1);
  });
});

describe('connection statistics and the state broadcast', () => {
  it('a pass at once and every 2 s; the state goes out when the own figures change', async () => {
    vi.useFakeTimers();
    const s = setup();
    let rtt = 0.03;
    const room = await s.join();
    s.mic()!.track.stats = () => [{ type: 'remote-inbound-rtp', roundTripTime: rtt, jitter: 0.002 }];
    // The first pass ran before the microphone was published: the service's round trip stands in.
    await vi.advanceTimersByTimeAsync(0);
    expect(s.row('me')).toMatchObject({ rtt: 42 });
    expect(s.lastState()).toEqual({ micOff: false, deafened: false, rtt: 42 });

    await vi.advanceTimersByTimeAsync(2_000);
    expect(s.row('me')).toMatchObject({ rtt: 30, jitterMs: 2 });
    expect(s.lastState()).toEqual({ micOff: false, deafened: false, rtt: 30, jit: 2 });
    const sent = room.published.length;
    await vi.advanceTimersByTimeAsync(4_000);
    expect(room.published).toHaveLength(sent);
    rtt = 0.05;
    await vi.advanceTimersByTimeAsync(2_000);
    expect(room.published).toHaveLength(sent + 1);
    expect(s.lastState()).toMatchObject({ rtt: 50 });
  });

  it('a received state shows in the row and overrides what was measured; a departure drops it', async () => {
    vi.useFakeTimers();
    const s = setup();
    const room = await s.join();
    const bo = room.arrive('c-bo');
    bo.publish(Track.Source.Microphone).track.stats = () => [{ type: 'inbound-rtp', jitter: 0.009, packetsLost: 0, packetsReceived: 10 }];
    const state = (json: string) => room.emit(RoomEvent.DataReceived, new TextEncoder().encode(json), bo, undefined, 'tw.state');
    state('{"micOff":true,"deafened":true,"rtt":70}');
    expect(s.row('c-bo')).toMatchObject({ micOn: false, deafened: true });
    await vi.advanceTimersByTimeAsync(2_000);
    expect(s.row('c-bo')).toMatchObject({ rtt: 70, jitterMs: 9, lossPct: 0 });

    state('garbage');
    room.emit(RoomEvent.DataReceived, new TextEncoder().encode('{"micOff":false}'), bo, undefined, 'tw.other');
    expect(s.row('c-bo')).toMatchObject({ micOn: false, deafened: true });

    room.emit(RoomEvent.ParticipantDisconnected, bo);
    room.arrive('c-bo');
    expect(s.row('c-bo')).toMatchObject({ micOn: false, deafened: false });
    expect(s.row('c-bo')).not.toHaveProperty('rtt');
  });

  it('a pass still running when the connection drops changes nothing', async () => {
    vi.useFakeTimers();
    const s = setup();
    const slow = deferred();
    s.deps.api.ping.mockImplementation(() => slow.promise.then(() => 99));
    const room = await s.join();
    const sent = room.published.length;
    room.emit(RoomEvent.Reconnecting);
    slow.resolve();
    await vi.advanceTimersByTimeAsync(0);
    expect(s.row('me')).not.toHaveProperty('rtt');
    expect(room.published).toHaveLength(sent);
  });
});

describe('the own screen share', () => {
  it.each([
    ['without share settings, the defaults', {}, { width: 1920, height: 1080, fps: 30, bitrate: 4_000_000, audio: true }],
    [
      'with the reply’s settings',
      { share: { width: 1280, height: 720, fps: 15, bitrate: 1_500_000, audio: false } },
      { width: 1280, height: 720, fps: 15, bitrate: 1_500_000, audio: false },
    ],
  ])('%s', async (_name, reply, share) => {
    const s = setup();
    s.reply.value = goodReply(reply);
    const room = await s.join();
    await s.controller.toggleShare();
    expect(room.localParticipant.shareOptions).toEqual({
      capture: {
        audio: share.audio, systemAudio: 'include', contentHint: 'detail',
        resolution: { width: share.width, height: share.height, frameRate: share.fps },
      },
      publish: { screenShareEncoding: { maxBitrate: share.bitrate, maxFramerate: share.fps }, simulcast: false },
    });
    expect(s.view().shares.map((t) => [t.identity, t.isLocal])).toEqual([['me', true]]);
    expect(s.row('me')!.sharing).toBe(true);
    await s.controller.toggleShare();
    expect(s.log.filter((l) => l.startsWith('share '))).toEqual(['share true', 'share false']);
    expect(s.view().shares).toEqual([]);
  });

  it.each([
    ['NotAllowedError', 'Permission denied', null],
    ['AbortError', 'picker closed', null],
    ['Error', 'User CANCELLED', null],
    ['Error', 'Could not start video source', 'errShare'],
  ])('a failure %s "%s" sets error %s', async (name, message, error) => {
    const s = setup();
    const room = await s.join();
    room.localParticipant.shareResult = async () => {
      throw Object.assign(new Error(message), { name });
    };
    await s.controller.toggleShare();
    expect(s.view().error).toBe(error);
    expect(s.view().shares).toEqual([]);
    if (error) expect(s.deps.report).toHaveBeenCalledWith('warn', `screen share failed: ${message}`);
    else expect(s.deps.report).not.toHaveBeenCalled();
  });

  it('does nothing without a room', async () => {
    const s = setup();
    await s.controller.toggleShare();
    expect(s.log).toEqual([]);
  });
});
