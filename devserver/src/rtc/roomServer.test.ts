import type { AddressInfo } from 'node:net';
import {
  DisconnectReason,
  JoinRequest,
  LeaveRequest,
  LeaveRequest_Action,
  ParticipantInfo_State,
  ReconnectReason,
  type SignalResponse,
} from '@livekit/protocol';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { createDevServer, type DevServer } from '../server.ts';
import { connect, joinRequestParam, mintToken, type SignalClient } from './testClient.ts';

let dev: DevServer;
let origin: string;
const PING = { pingInterval: 1, pingTimeout: 3 };

beforeAll(async () => {
  dev = createDevServer({ roomTiming: PING });
  await new Promise<void>((ok) => dev.server.listen(0, '127.0.0.1', ok));
  origin = `ws://127.0.0.1:${(dev.server.address() as AddressInfo).port}`;
});
afterAll(() => {
  dev.rtc.close();
  dev.server.closeAllConnections();
  dev.server.close();
});

const join = async (room: string, identity: string) => connect(origin, await mintToken(room, identity));
const updateAbout = (identity: string, state: ParticipantInfo_State) => (m: SignalResponse) =>
  m.message.case === 'update' && m.message.value.participants.some((p) => p.identity === identity && p.state === state);

describe('room server signalling', () => {
  it('answers a join with the room, the participant, the others and the ping timing', async () => {
    const a = await join('lobby', 'ann');
    const b = await join('lobby', 'ben');
    const res = await b.next('join');
    if (res.message.case !== 'join') throw new Error('not a join');
    const j = res.message.value;
    expect(j.room?.name).toBe('lobby');
    expect(j.participant).toMatchObject({ identity: 'ben', name: 'BEN' });
    expect(j.otherParticipants.map((p) => p.identity)).toEqual(['ann']);
    expect([j.pingInterval, j.pingTimeout, j.serverInfo?.protocol]).toEqual([1, 3, 18]);
    await a.next('update', updateAbout('ben', ParticipantInfo_State.ACTIVE));
    a.send({ case: 'ping', value: 5n });
    await a.next('pong');
    a.send({ case: 'leave', value: new LeaveRequest() });
    await b.next('update', updateAbout('ann', ParticipantInfo_State.DISCONNECTED));
    b.ws.close();
  });

  it.each([
    ['a wrong signature', () => mintToken('gate', 'x', { secret: 'not-the-secret-not-the-secret-not-the-secret' }), 401],
    ['an expired token', () => mintToken('gate', 'x', { ttl: -60 }), 401],
    ['no room grant', () => mintToken('', 'x', { grant: { roomJoin: false } }), 403],
  ])('refuses %s at connect and at validate', async (_what, token, status) => {
    const t = await token();
    await expect(connect(origin, t)).rejects.toThrow(`HTTP ${status}`);
    const validate = await fetch(`${origin.replace('ws', 'http')}/rtc/v1/validate?access_token=${t}`);
    expect(validate.status).toBe(status);
  });

  it('accepts a good token at validate and refuses a broken join request', async () => {
    const t = await mintToken('gate', 'x');
    expect(await (await fetch(`${origin.replace('ws', 'http')}/rtc/v1/validate?access_token=${t}`)).text()).toBe('success');
    await expect(connect(origin, t, 'not*base64')).rejects.toThrow('HTTP 400');
    await expect(connect(origin, t, '')).rejects.toThrow('HTTP 400');
  });

  it('closes only the connection that sent a malformed message', async () => {
    const good = await join('noisy', 'good');
    const bad = await join('noisy', 'bad');
    const bogus = await join('noisy', 'bogus');
    bad.ws.send(Buffer.from([0xff, 0xff, 0xff, 0xff]));
    bogus.send({ case: 'trickle', value: { candidateInit: '{not json', target: 0, final: false } as never });
    expect(await bad.closed).toBe(1003);
    expect(await bogus.closed).toBe(1003);
    await good.next('update', updateAbout('bad', ParticipantInfo_State.DISCONNECTED));
    good.send({ case: 'ping', value: 1n });
    await good.next('pong');
    expect(good.ws.readyState).toBe(good.ws.OPEN);
    good.ws.close();
  });

  it('removes a participant that stops pinging, but not one that pings', async () => {
    const alive = await join('quiet', 'alive');
    // The server's clock for the silent one starts once it has joined, so after this moment.
    const started = Date.now();
    const silent = await join('quiet', 'silent');
    const pinger = setInterval(() => alive.send({ case: 'ping', value: BigInt(Date.now()) }), 250);
    try {
      expect(await silent.closed).toBe(1000);
      expect(Date.now() - started).toBeGreaterThanOrEqual(PING.pingTimeout * 1000);
      await alive.next('update', updateAbout('silent', ParticipantInfo_State.DISCONNECTED));
      expect(alive.ws.readyState).toBe(alive.ws.OPEN);
    } finally {
      clearInterval(pinger);
      alive.ws.close();
    }
  });

  describe('a client whose signal socket closed without a leave', () => {
    const resume = async (room: string, identity: string, participantSid: string, reconnectReason = ReconnectReason.RR_SIGNAL_DISCONNECTED) =>
      connect(origin, await mintToken(room, identity), joinRequestParam(new JoinRequest({ reconnect: true, participantSid, reconnectReason })));
    const sidOf = async (c: SignalClient) => {
      const res = await c.next('join');
      if (res.message.case !== 'join') throw new Error('not a join');
      return res.message.value.participant!.sid;
    };

    it('resumes its session on a new socket: same participant, and what it missed meanwhile', async () => {
      const stay = await join('resume', 'stay');
      const away = await join('resume', 'away');
      const sid = await sidOf(away);
      away.ws.close();
      await away.closed;
      const late = await join('resume', 'late');
      await stay.next('update', updateAbout('late', ParticipantInfo_State.ACTIVE));
      const back = await resume('resume', 'away', sid);
      await back.next('reconnect');
      await back.next('update', updateAbout('late', ParticipantInfo_State.ACTIVE));
      expect(back.received[0]?.message.case).toBe('reconnect');
      const listed = dev.rtc.admin.listParticipants('resume');
      expect(listed.ok && listed.value.find((p) => p.identity === 'away')?.sid).toBe(sid);
      expect(stay.received.some(updateAbout('away', ParticipantInfo_State.DISCONNECTED))).toBe(false);
      back.send({ case: 'ping', value: 1n });
      await back.next('pong');
      for (const c of [stay, back, late]) c.send({ case: 'leave', value: new LeaveRequest() });
    });

    it.each([
      ['a session that has ended', 'gone', 'PA_old'],
      ['another participant sid of a live identity', 'live', 'PA_wrong'],
    ])('is told to join afresh when it asks to resume %s', async (_what, identity, sid) => {
      const live = await join('refused', 'live');
      await live.next('join');
      const c = await resume('refused', identity, sid);
      const leave = await c.next('leave');
      expect(leave.message.value).toMatchObject({ action: LeaveRequest_Action.RECONNECT });
      await c.closed;
      expect(dev.rtc.admin.listParticipants('refused')).toMatchObject({ ok: true, value: [{ identity: 'live' }] });
      live.send({ case: 'leave', value: new LeaveRequest() });
      await live.closed;
    });

    it.each([
      ['RR_PUBLISHER_FAILED', ReconnectReason.RR_PUBLISHER_FAILED],
      ['RR_SUBSCRIBER_FAILED', ReconnectReason.RR_SUBSCRIBER_FAILED],
    ])('is told to join afresh when it resumes for %s, and leaves the room until it does', async (room, reason) => {
      const stay = await join(room, 'stay');
      const broken = await join(room, 'broken');
      const sid = await sidOf(broken);
      await stay.next('update', updateAbout('broken', ParticipantInfo_State.ACTIVE));
      broken.ws.close();
      await broken.closed;
      const back = await resume(room, 'broken', sid, reason);
      const leave = await back.next('leave');
      expect(leave.message.value).toMatchObject({ action: LeaveRequest_Action.RECONNECT });
      await stay.next('update', updateAbout('broken', ParticipantInfo_State.DISCONNECTED));
      const again = await join(room, 'broken');
      expect(await sidOf(again)).not.toBe(sid);
      for (const c of [stay, again]) c.send({ case: 'leave', value: new LeaveRequest() });
    });

    it('leaves at once when its page went away, and after the ping timeout when it does not come back', async () => {
      const warned = vi.spyOn(console, 'warn');
      const watcher = await join('away', 'watcher');
      const pinger = setInterval(() => watcher.send({ case: 'ping', value: BigInt(Date.now()) }), 250);
      try {
        const page = await join('away', 'page');
        const broken = await join('away', 'broken');
        await watcher.next('update', updateAbout('broken', ParticipantInfo_State.ACTIVE));
        page.ws.close(1001);
        broken.ws.close();
        for (const who of ['page', 'broken']) await watcher.next('update', updateAbout(who, ParticipantInfo_State.DISCONNECTED), 20_000);
        const why = (who: string) => warned.mock.calls.map((c) => String(c[0])).filter((m) => m.startsWith(`room server: ${who}:`));
        expect(why('page')).toEqual(['room server: page: its signal socket closed (1001): the page went away; the session ends']);
        expect(why('broken')).toEqual([
          'room server: broken: its signal socket closed (1005) without a leave; it may resume within 3 s',
          'room server: broken: it sent nothing for 3 s; the session ends',
        ]);
      } finally {
        clearInterval(pinger);
        warned.mockRestore();
        watcher.send({ case: 'leave', value: new LeaveRequest() });
      }
    }, 30_000);
  });

  it('drops everyone as a restart does, then admits again', async () => {
    const before = await join('restart', 'stayer');
    dev.rtc.dropAll();
    const leave = await before.next('leave');
    expect(leave.message.value).toMatchObject({ reason: DisconnectReason.SERVER_SHUTDOWN, action: LeaveRequest_Action.DISCONNECT });
    await before.closed;
    const after = await join('restart', 'stayer');
    await after.next('join');
    after.ws.close();
  });

  it('replaces an older connection of the same identity', async () => {
    const first = await join('dup', 'same');
    const second = await join('dup', 'same');
    const leave = await first.next('leave');
    expect(leave.message.value).toMatchObject({ reason: DisconnectReason.DUPLICATE_IDENTITY });
    await first.closed;
    expect(dev.rtc.admin.listParticipants('dup')).toMatchObject({ ok: true, value: [{ identity: 'same' }] });
    second.ws.close();
  });
});

describe('room admin interface', () => {
  let owner: SignalClient;
  let guest: SignalClient;
  beforeAll(async () => {
    owner = await join('admin', 'owner');
    guest = await join('admin', 'guest');
    await owner.next('update', updateAbout('guest', ParticipantInfo_State.ACTIVE));
  });
  afterAll(() => owner.ws.close());

  it('reports unknown rooms and participants as errors', () => {
    const admin = dev.rtc.admin;
    expect(admin.listParticipants('nowhere')).toEqual({ ok: false, error: 'room_not_found' });
    expect(admin.removeParticipant('admin', 'nobody')).toEqual({ ok: false, error: 'participant_not_found' });
    expect(admin.muteTrack('admin', 'guest', 'TR_none', true)).toEqual({ ok: false, error: 'track_not_found' });
  });

  it('pushes metadata and permissions to everyone, the participant included', async () => {
    dev.rtc.admin.updateParticipant('admin', 'guest', { metadata: '{"role":"admin"}', permission: { canPublishData: false } });
    for (const c of [owner, guest]) {
      const seen = (m: SignalResponse) =>
        m.message.case === 'update' &&
        m.message.value.participants.some((p) => p.metadata === '{"role":"admin"}' && p.permission?.canPublishData === false);
      await c.next('update', seen);
    }
    dev.rtc.admin.updateRoomMetadata('admin', '{"title":"Hall"}');
    const room = await guest.next('roomUpdate');
    expect(room.message.value).toMatchObject({ room: { name: 'admin', metadata: '{"title":"Hall"}' } });
  });

  it('keeps a room set up by the admin while it is empty, with its metadata', async () => {
    dev.rtc.admin.updateRoomMetadata('prepared', '{"title":"Later"}');
    const first = await join('prepared', 'first');
    const res = await first.next('join');
    expect(res.message.value).toMatchObject({ room: { metadata: '{"title":"Later"}' } });
    first.ws.close();
    expect(dev.rtc.admin.deleteRoom('prepared')).toEqual({ ok: true, value: null });
    expect(dev.rtc.admin.deleteRoom('prepared')).toEqual({ ok: false, error: 'room_not_found' });
  });

  it('removes a participant with a reason it must not reconnect from', async () => {
    expect(dev.rtc.admin.removeParticipant('admin', 'guest')).toEqual({ ok: true, value: null });
    const leave = await guest.next('leave');
    expect(leave.message.value).toMatchObject({
      reason: DisconnectReason.PARTICIPANT_REMOVED,
      action: LeaveRequest_Action.DISCONNECT,
      canReconnect: false,
    });
    await guest.closed;
    await owner.next('update', updateAbout('guest', ParticipantInfo_State.DISCONNECTED));
    expect(dev.rtc.admin.listParticipants('admin')).toMatchObject({ ok: true, value: [{ identity: 'owner' }] });
  });
});

it('joinRequestParam round-trips through the server', async () => {
  // Guards the test client itself: a join request it builds must be one the server accepts.
  const c = await connect(origin, await mintToken('rt', 'r'), joinRequestParam());
  await c.next('join');
  c.ws.close();
});
