// @vitest-environment happy-dom
import { ConnectionState, DisconnectReason, RoomEvent } from 'livekit-client';
import { describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../api/apiError';
import type { JoinOptions } from '../roomTypes';
import { controllerTestHooks, FakeParticipant, goodReply, startedController as setup, type FakeRoom } from '../testController';

const CODE = 'ABCDEF-GHJKLMNP';
const byCode: JoinOptions = { invite: CODE, title: 'Saved title', name: 'Ada', micOn: true, noise: true };

const participant = (identity: string, name = '') => new FakeParticipant(identity, [], { name });

controllerTestHooks('error');

/** Each room the controller makes is first set up by `tweak`, as the case wants it to behave. */
function tweakRooms(deps: ReturnType<typeof setup>['deps'], tweak: (room: FakeRoom) => void): void {
  const create = deps.createRoom;
  deps.createRoom = (o) => {
    const room = create(o) as unknown as FakeRoom;
    tweak(room);
    return room as never;
  };
}

describe('joining', () => {
  it('runs proof, token, chat key, shared key, connect, history, motd, mic and state broadcast in order', async () => {
    const { controller, deps, reply, log, lastRoom, view } = setup();
    reply.value = goodReply({ motd: 'Be kind', role: 'admin' });
    // The first statistics pass would broadcast the state as well, once /health answers.
    deps.api.ping.mockReturnValue(new Promise(() => {}));
    controller.subscribe(() => {
      if (view().messages.some((m) => m.text === '📌 ·motd Be kind') && !log.includes('motd')) log.push('motd');
    });

    const result = await controller.join(byCode);

    expect(log).toEqual([
      'proof GHJKLMNP',
      'token ABCDEF proof-of-GHJKLMNP Ada Saved title',
      'chat key GHJKLMNP',
      'shared key GHJKLMNP',
      'e2ee true',
      'connect ws://rooms.test tok-1',
      'history ABCDEF tok-1',
      'motd',
      'mic true default 48000',
      'noise true',
      'processor tw-voice',
      'publish tw.state',
    ]);
    expect(result).toEqual({ invite: { room: 'ABCDEF', secret: 'GHJKLMNP' }, title: 'Den' });
    expect(view()).toMatchObject({
      status: 'connected', error: null, title: 'Den', encrypted: true, myRole: 'admin',
      invite: { room: 'ABCDEF', secret: 'GHJKLMNP' },
      roomInfo: { persistent: false, persistentUntil: null, max: 6, motd: 'Be kind', audio: { bitrate: 48_000 }, sfx: [] },
    });
    expect(view().messages).toHaveLength(1);
    expect(lastRoom().published).toEqual([{ topic: 'tw.state', json: { micOff: false, deafened: false } }]);
    expect(lastRoom().options).toMatchObject({
      adaptiveStream: false, dynacast: false, stopLocalTrackOnUnpublish: true,
      audioCaptureDefaults: { noiseSuppression: false, echoCancellation: true, autoGainControl: true },
      publishDefaults: { dtx: true, red: false },
      e2ee: { worker: expect.anything(), keyProvider: expect.anything() },
    });
  });

  it('without frame encryption starts no worker, sets no key and keeps redundant audio', async () => {
    const { controller, log, workers, lastRoom, view } = setup({ e2ee: false });
    await controller.join(byCode);
    expect(view()).toMatchObject({ status: 'connected', encrypted: false });
    expect(workers).toEqual([]);
    expect(log.filter((l) => l.startsWith('shared key') || l.startsWith('e2ee'))).toEqual([]);
    expect(lastRoom().options.publishDefaults).toEqual({ dtx: true, red: true });
    expect(lastRoom().options).not.toHaveProperty('e2ee');
  });

  it.each([
    // options title, reply title, title sent on creation, final title
    [undefined, '', 'Game room', 'Game room'],
    ['Friday', '', 'Friday', 'Friday'],
    ['Friday', 'Renamed', 'Friday', 'Renamed'],
  ])('creates a room for title %s with reply title "%s"', async (title, replyTitle, sent, final) => {
    const { controller, deps, view } = setup();
    deps.api.token.mockResolvedValueOnce(goodReply({ title: replyTitle }));
    const result = await controller.join({ title, name: 'Ada', micOn: false, noise: false });
    expect(deps.api.createRoom).toHaveBeenCalledWith(sent, 'proof-of-SECRET23', expect.any(AbortSignal));
    expect(deps.api.token).toHaveBeenCalledWith('NEWRMX', 'proof-of-SECRET23', 'Ada', title, expect.any(AbortSignal));
    expect(result).toEqual({ invite: { room: 'NEWRMX', secret: 'SECRET23' }, title: final });
    expect(view()).toMatchObject({ title: final, media: { micOn: false, noise: false } });
  });

  it('reads a token reply by type: a field of another type counts as missing', async () => {
    const { controller, deps, view } = setup();
    deps.api.token.mockResolvedValueOnce({ url: 'ws://r', token: 't', title: { x: 1 }, motd: 5, persistent: 'yes', persistentUntil: { d: 1 }, max: '6', audio: { bitrate: 'high' }, share: 'hd' } as never);
    await controller.join(byCode);
    expect(view().roomInfo).toStrictEqual({ persistent: false, persistentUntil: null, motd: '', audio: {}, sfx: [] });
    expect(view()).toMatchObject({ title: 'Saved title', status: 'connected' });
  });

  it('takes clips, bitrate and defaults from a sparse token reply', async () => {
    const { controller, deps, log, view } = setup();
    const clip = { id: 'c1', label: 'Horn', url: 'https://x.test/c1.mp3' };
    deps.api.token.mockResolvedValueOnce({ url: 'ws://r', token: 't', sfx: [clip, { id: 5 }] as never });
    await controller.join(byCode);
    expect(view().roomInfo).toStrictEqual({ persistent: false, persistentUntil: null, motd: '', audio: {}, sfx: [clip] });
    expect(view()).toMatchObject({ myRole: 'member', title: 'Saved title', messages: [] });
    expect(deps.sounds.setRoomClips).toHaveBeenLastCalledWith([clip]);
    expect(log).toContain('mic true default undefined');
  });

  it('refuses an invite that does not parse before any request', async () => {
    const { controller, deps, log, view } = setup();
    expect(await controller.join({ ...byCode, invite: 'ABCDEF-GHJ' })).toBeNull();
    expect(log).toEqual([]);
    expect(deps.api.createRoom).not.toHaveBeenCalled();
    expect(view()).toMatchObject({ status: 'idle', error: 'errCodeFull' });
    expect(deps.report).toHaveBeenCalledWith('error', 'join failed: bad_invite', expect.objectContaining({ context: 'join by code' }));
  });

  it.each([
    ['not_found', 'errNotFound'],
    ['full', 'errFull'],
    ['banned', 'errBanned'],
    ['bad_secret', 'errBadSecret'],
    ['network', 'errNetwork'],
    ['server_error', 'errNetwork'],
  ])('a token refusal %s sets %s, returns null and leaves nothing open', async (code, key) => {
    const { controller, deps, rooms, view } = setup();
    deps.api.token.mockRejectedValueOnce(new ApiError(code, 403));
    expect(await controller.join(byCode)).toBeNull();
    expect(view()).toMatchObject({ status: 'idle', error: key, roomInfo: null, invite: null });
    expect(rooms).toEqual([]);
    expect(deps.report).toHaveBeenCalledWith('error', `join failed: ${code}`, expect.objectContaining({ context: 'join by code' }));
  });

  it('a failed connect ends the room and the worker it made', async () => {
    const { controller, deps, workers, view } = setup();
    tweakRooms(deps, (room) => {
      room.connectResult = async () => {
        throw Object.assign(new Error('Permission denied'), { name: 'NotAllowedError' });
      };
    });
    expect(await controller.join({ title: 'Mine', name: 'Ada', micOn: true, noise: true })).toBeNull();
    expect(view()).toMatchObject({ status: 'idle', error: 'errMic' });
    expect(workers).toEqual([{ terminated: true, terminate: expect.any(Function) }]);
    expect(deps.report).toHaveBeenCalledWith('error', 'join failed: Permission denied', expect.objectContaining({ context: 'create room' }));
  });

  // The SDK reports a connection that never came up as a disconnect before its connect rejects.
  it('a room that drops while connecting fails the join with errNetwork instead of ending it quietly', async () => {
    const { controller, deps, rooms, view } = setup();
    tweakRooms(deps, (room) => {
      room.connectResult = async () => {
        room.emit(RoomEvent.Disconnected, DisconnectReason.UNKNOWN_REASON);
        throw new Error('could not establish pc connection');
      };
    });
    expect(await controller.join({ title: 'Mine', name: 'Ada', micOn: true, noise: true })).toBeNull();
    expect(view()).toMatchObject({ status: 'idle', error: 'errNetwork', invite: null });
    expect(rooms[0]!.disconnects).toBe(1);
    expect(deps.report).toHaveBeenCalledWith('error', 'join failed: could not establish pc connection', expect.objectContaining({ context: 'create room' }));
    expect(deps.report).not.toHaveBeenCalledWith('warn', expect.stringContaining('auto-rejoin'));
  });

  it('gives null at once to a second join while one runs, leaving the first alone', async () => {
    const { controller, deps, view } = setup();
    let answer!: () => void;
    deps.api.token.mockImplementationOnce(() => new Promise((ok) => (answer = () => ok(goodReply()))));
    const first = controller.join(byCode);
    await vi.waitFor(() => expect(deps.api.token).toHaveBeenCalled());
    expect(await controller.join({ ...byCode, invite: 'ZZZZZZ-ZZZZZZZZ' })).toBeNull();
    expect(view()).toMatchObject({ status: 'connecting', error: null });
    answer();
    expect(await first).toMatchObject({ title: 'Den' });
    expect(deps.api.token).toHaveBeenCalledTimes(1);
  });

  it('leaves the open room before joining another, and ignores the old room from then on', async () => {
    const { controller, deps, rooms, view } = setup();
    await controller.join(byCode);
    const old = rooms[0]!;
    deps.api.token.mockImplementationOnce(async () => {
      expect(old.disconnects).toBe(1);
      return goodReply({ title: 'Second' });
    });
    await controller.join({ ...byCode, invite: 'QQQQQQ-RRRRRRRR' });
    expect(rooms).toHaveLength(2);
    old.emit(RoomEvent.ParticipantConnected, participant('ghost'));
    old.emit(RoomEvent.Disconnected, DisconnectReason.SIGNAL_CLOSE);
    expect(view()).toMatchObject({ status: 'connected', title: 'Second', messages: [] });
    expect(deps.report).not.toHaveBeenCalled();
  });

  it('a leave while joining ends the join quietly', async () => {
    const { controller, deps, rooms, view } = setup();
    tweakRooms(deps, (room) => {
      room.connectResult = () => controller.leave().then(() => Promise.reject(new Error('Client initiated disconnect')));
    });
    expect(await controller.join(byCode)).toBeNull();
    expect(view()).toMatchObject({ status: 'idle', error: null, invite: null });
    expect(rooms[0]!.disconnects).toBe(1);
    expect(deps.report).not.toHaveBeenCalled();
  });

  it('a leave while the token request hangs ends that request and the join at once; the next join runs', async () => {
    const { controller, deps, view } = setup();
    let aborted = 0;
    deps.api.token.mockImplementationOnce(
      (_room, _proof, _name, _title, signal) =>
        new Promise((_, reject) => signal?.addEventListener('abort', () => (aborted++, reject(signal.reason)))),
    );
    const first = controller.join(byCode);
    await vi.waitFor(() => expect(deps.api.token).toHaveBeenCalledTimes(1));
    await controller.leave();
    expect(await first).toBeNull();
    expect(aborted).toBe(1);
    expect(view()).toMatchObject({ status: 'idle', error: null });
    expect(deps.report).not.toHaveBeenCalled();
    expect(await controller.join(byCode)).not.toBeNull();
    expect(view().status).toBe('connected');
  });

  it('a microphone failure sets errMic and keeps the room', async () => {
    const { controller, deps, view } = setup();
    tweakRooms(deps, (room) => {
      room.localParticipant.micResult = async () => {
        throw new Error('Could not start audio source');
      };
    });
    expect(await controller.join(byCode)).not.toBeNull();
    expect(view()).toMatchObject({ status: 'connected', error: 'errMic' });
    expect(deps.report).toHaveBeenCalledWith('warn', 'mic failed: Could not start audio source');
  });
});

describe('automatic rejoin', () => {
  async function dropped(reason?: DisconnectReason, answer = () => new ApiError('network', 0)) {
    vi.useFakeTimers();
    const s = setup();
    await s.controller.join(byCode);
    const first = s.lastRoom();
    s.deps.api.token.mockClear();
    const attempts: number[] = [];
    const t0 = Date.now();
    s.deps.api.token.mockImplementation(async () => {
      attempts.push(Math.round((Date.now() - t0) / 1000));
      throw answer();
    });
    first.emit(RoomEvent.Disconnected, reason);
    return { ...s, first, attempts };
  }

  it('tries at 2, 6, 14, 30, 60, 90 s and then every 30 s, and gives up after five minutes', async () => {
    const { attempts, deps, view } = await dropped(DisconnectReason.SIGNAL_CLOSE);
    expect(view().status).toBe('reconnecting');
    expect(deps.report).toHaveBeenCalledWith('warn', `disconnected (${DisconnectReason.SIGNAL_CLOSE}), auto-rejoin`);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(attempts).toEqual([2, 6, 14, 30, 60, 90, 120]);
    expect(view()).toMatchObject({ status: 'reconnecting', error: 'errNetwork' });
    await vi.advanceTimersByTimeAsync(300_000);
    expect(attempts).toEqual([2, 6, 14, 30, 60, 90, 120, 150, 180, 210, 240, 270, 300]);
    expect(deps.report).toHaveBeenCalledWith('error', 'auto-rejoin gave up after 5 minutes');
    expect(view()).toMatchObject({ status: 'idle', error: 'errNetwork', invite: null });
  });

  it('a room the service no longer knows says so while it is tried again and when the tries end', async () => {
    const { attempts, view } = await dropped(DisconnectReason.SIGNAL_CLOSE, () => new ApiError('not_found', 404));
    await vi.advanceTimersByTimeAsync(2_000);
    expect(view()).toMatchObject({ status: 'reconnecting', error: 'errNotFound' });
    await vi.advanceTimersByTimeAsync(298_000);
    expect(view(), 'five minutes after the drop').toMatchObject({ status: 'reconnecting', error: 'errNotFound' });
    await vi.advanceTimersByTimeAsync(30_000);
    expect(attempts.at(-1)).toBe(300);
    expect(view()).toMatchObject({ status: 'idle', error: 'errNotFound', invite: null });
  });

  it('comes back with a new room, the current microphone, undeafened, and noise as last joined', async () => {
    const { controller, deps, first, rooms, view } = await dropped();
    expect(deps.report).toHaveBeenCalledWith('warn', 'disconnected (unknown), auto-rejoin');
    expect(first.disconnects).toBe(1);
    // As the microphone and noise switches would change them meanwhile.
    controller['media'].micOn = false;
    controller['media'].noise = false;
    deps.api.token.mockResolvedValue(goodReply());
    await vi.advanceTimersByTimeAsync(2_000);
    expect(deps.api.token).toHaveBeenCalledWith('ABCDEF', 'proof-of-GHJKLMNP', 'Ada', 'Den', expect.any(AbortSignal));
    expect(rooms).toHaveLength(2);
    expect(view()).toMatchObject({ status: 'connected', media: { micOn: false, deafened: false, noise: true } });
    // The replaced room's late events change nothing.
    first.emit(RoomEvent.Disconnected, DisconnectReason.PARTICIPANT_REMOVED);
    first.emit(RoomEvent.Reconnecting);
    expect(view()).toMatchObject({ status: 'connected', error: null });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(deps.api.token).toHaveBeenCalledTimes(1);
  });

  it('waits while offline and starts afresh when the network returns', async () => {
    const { attempts, win, fire } = await dropped();
    win.navigator.onLine = false;
    await vi.advanceTimersByTimeAsync(20_000);
    expect(attempts).toEqual([]);
    win.navigator.onLine = true;
    fire('online');
    await vi.advanceTimersByTimeAsync(1_999);
    expect(attempts).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    // The old cycle's pending re-check does nothing: one attempt, at the new cycle's 2 s.
    expect(attempts).toEqual([22]);
    await vi.advanceTimersByTimeAsync(4_000);
    expect(attempts).toEqual([22, 26]);
  });

  it('looks again every 1,500 ms while offline, and tries once the network is back even unannounced', async () => {
    const { attempts, win } = await dropped();
    win.navigator.onLine = false;
    // The first attempt, at 2 s, finds the network gone and looks again 1,500 ms later.
    await vi.advanceTimersByTimeAsync(2_000);
    win.navigator.onLine = true;
    await vi.advanceTimersByTimeAsync(1_499);
    expect(attempts).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(attempts).toEqual([4]);
  });

  it('still gives up five minutes after the cycle began when offline all along', async () => {
    const { attempts, win, deps, view } = await dropped();
    win.navigator.onLine = false;
    await vi.advanceTimersByTimeAsync(302_000);
    expect(attempts).toEqual([]);
    expect(deps.report).toHaveBeenCalledWith('error', 'auto-rejoin gave up after 5 minutes');
    expect(view().status).toBe('idle');
  });

  it('a leave voids the pending attempt', async () => {
    const { controller, attempts, view } = await dropped();
    await controller.leave();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(attempts).toEqual([]);
    expect(view().status).toBe('idle');
  });

  // What a leave in the middle of a rejoin leaves: nothing that joins again, waits or sends.
  async function leftForGood(s: Awaited<ReturnType<typeof dropped>>) {
    s.win.navigator.onLine = true;
    s.fire('online');
    await vi.advanceTimersByTimeAsync(300_000);
    expect(s.view()).toMatchObject({ status: 'idle', invite: null, error: null });
    expect(s.rooms.map((r) => r.state)).toEqual(s.rooms.map(() => ConnectionState.Disconnected));
    expect(vi.getTimerCount()).toBe(0);
  }

  it('a leave while offline during a rejoin: the network\'s return joins nothing', async () => {
    const s = await dropped();
    s.win.navigator.onLine = false;
    await vi.advanceTimersByTimeAsync(5_000);
    await s.controller.leave();
    await leftForGood(s);
    expect(s.attempts).toEqual([]);
    expect(s.rooms).toHaveLength(1);
  });

  it('a leave while a rejoin attempt waits for its token: the late answer joins nothing', async () => {
    const s = await dropped();
    let answer: () => void = () => {};
    s.deps.api.token.mockImplementation(() => new Promise((ok) => (answer = () => ok(goodReply()))));
    await vi.advanceTimersByTimeAsync(2_000);
    expect(s.deps.api.token).toHaveBeenCalledTimes(1);
    await s.controller.leave();
    answer();
    await leftForGood(s);
    expect(s.deps.api.token).toHaveBeenCalledTimes(1);
    expect(s.rooms).toHaveLength(1);
  });

  it('a failed user join while a room was open ends idle instead of waiting for a rejoin', async () => {
    const { controller, deps, view } = setup();
    await controller.join(byCode);
    deps.api.token.mockRejectedValueOnce(new ApiError('not_found', 404));
    expect(await controller.join({ ...byCode, invite: 'QQQQQQ-RRRRRRRR' })).toBeNull();
    expect(view()).toMatchObject({ status: 'idle', error: 'errNotFound', invite: null });
  });
});
