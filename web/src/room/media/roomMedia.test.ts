// @vitest-environment happy-dom
import { RoomEvent } from 'livekit-client';
import { describe, expect, it, vi } from 'vitest';
import { controllerTestHooks, deferred, goodReply, mediaFixture as setup } from '../testController';

controllerTestHooks('error', 'warn');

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

  it('a refused microphone shows as off with errMic, and turning it on again that works clears the error', async () => {
    const s = setup();
    let refuse = true;
    await s.join({}, (room) => {
      room.localParticipant.micResult = async () => {
        if (refuse) throw Object.assign(new Error('Permission denied'), { name: 'NotAllowedError' });
      };
    });
    expect(s.mic()).toBeUndefined();
    expect(s.view().media.micOn).toBe(false);
    expect(s.view().error).toBe('errMic');
    expect(s.lastState()).toMatchObject({ micOff: true });

    refuse = false;
    await s.controller.toggleMic();
    expect(s.mic()).toBeDefined();
    expect(s.view().media.micOn).toBe(true);
    expect(s.view().error).toBeNull();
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
    ['NotAllowedError', 'Invalid state', 'errShare'],
  ])('a failure %s "%s" sets error %s', async (name, message, error) => {
    const s = setup();
    const room = await s.join();
    room.localParticipant.shareResult = async () => {
      throw Object.assign(new Error(message), { name });
    };
    expect(await s.controller.toggleShare()).toBe(error);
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
