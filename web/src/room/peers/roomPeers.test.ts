// @vitest-environment happy-dom
import { RoomEvent, Track } from 'livekit-client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { controllerTestHooks, deferred, mediaFixture as setup } from '../testController';

controllerTestHooks('error', 'warn');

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

  it('a sender\'s states redraw the rows 10 times at once and 2 a second after, its latest state shown in the end', async () => {
    vi.useFakeTimers();
    const s = setup();
    const room = await s.join();
    const bo = room.arrive('c-bo');
    const cy = room.arrive('c-cy');
    let redraws = 0;
    s.controller.subscribe(() => redraws++);
    const state = (from: typeof bo, micOff: boolean) =>
      room.emit(RoomEvent.DataReceived, new TextEncoder().encode(JSON.stringify({ micOff, deafened: false })), from, undefined, 'tw.state');

    // Each state differs from the one before, so each one taken redraws.
    for (let i = 0; i < 3_001; i++) state(bo, i % 2 === 1);
    expect(redraws, 'the burst of 10').toBe(10);
    expect(s.row('c-bo')).toMatchObject({ micOn: false });
    // The flood of one sender takes nothing of another's.
    state(cy, false);
    expect(s.row('c-cy')).toMatchObject({ micOn: true });
    expect(redraws).toBe(11);

    // The last of the 3,001 (micOff false) is the one shown, once one is due again.
    await vi.advanceTimersByTimeAsync(499);
    expect(redraws, 'not before half a second').toBe(11);
    await vi.advanceTimersByTimeAsync(1);
    expect(s.row('c-bo')).toMatchObject({ micOn: true });
    expect(redraws).toBe(12);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(redraws, 'nothing more to show').toBe(12);

    // Long after, the whole burst is back.
    for (let i = 0; i < 10; i++) state(bo, i % 2 === 0);
    expect(redraws).toBe(22);
    expect(s.row('c-bo')).toMatchObject({ micOn: true });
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

describe('while the page is hidden', () => {
  const pageVisibility = (state: 'visible' | 'hidden') => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
    document.dispatchEvent(new Event('visibilitychange'));
  };
  afterEach(() => {
    delete (document as { visibilityState?: string }).visibilityState;
  });

  it('levels, speaking and statistics wait for the screen, the state broadcast does not; shown, it draws them at once', async () => {
    vi.useFakeTimers();
    const s = setup();
    let rtt = 0.03;
    const room = await s.join();
    s.mic()!.track.stats = () => [{ type: 'remote-inbound-rtp', roundTripTime: rtt }];
    const bo = room.arrive('c-bo', { name: 'Bo' });
    let heard = 0;
    s.controller.subscribe(() => heard++);
    // What the screen hears over a span of level, speaker and statistics changes.
    const span = async () => {
      const before = heard;
      for (const loud of [160, 128, 160, 128]) {
        s.signal.byte = loud;
        await vi.advanceTimersByTimeAsync(80);
      }
      bo.isSpeaking = !bo.isSpeaking;
      room.emit(RoomEvent.ActiveSpeakersChanged, bo.isSpeaking ? [bo] : []);
      rtt += 0.01;
      await vi.advanceTimersByTimeAsync(2_000);
      return heard - before;
    };
    const rows = () => s.view().peers.map((p) => [p.identity, p.speaking, p.rtt]);
    expect(await span()).toBeGreaterThanOrEqual(6);

    pageVisibility('hidden');
    const [hidden, reads] = [heard, s.signal.reads];
    expect(await span()).toBe(0);
    expect(s.signal.reads).toBe(reads);
    // What peers see goes on: the new round trip went out.
    expect(s.lastState()).toMatchObject({ rtt: 50 });
    // A line of the chat is heard while hidden.
    room.arrive('c-cy', { name: 'Cy' });
    expect(heard - hidden).toBe(1);
    expect(await span()).toBe(0);

    // Shown, at once: the speakers and figures of now, the lines received meanwhile.
    pageVisibility('visible');
    expect(heard - hidden).toBe(2);
    expect(s.view().messages.map((m) => m.text)).toContain('Cy ·joined');
    expect(rows()).toEqual([['me', false, 60], ['c-bo', true, undefined], ['c-cy', false, undefined]]);

    // The own level is read on showing, before the meter's next tick.
    pageVisibility('hidden');
    s.signal.byte = 160;
    await vi.advanceTimersByTimeAsync(400);
    expect(rows()[0]).toEqual(['me', false, 60]);
    pageVisibility('visible');
    expect(rows()[0]).toEqual(['me', true, 60]);
  });
});
