// @vitest-environment happy-dom
import { RoomEvent, Track } from 'livekit-client';
import { describe, expect, it, vi } from 'vitest';
import { ApiError } from '../api/apiError';
import { fakeDeps, type FakeRoom } from '../room/testController';
import { DmShare, type DmShareDeps, type ShareRoom } from './dmShare';
import { pairSecret } from './keyPair';
import { liveKitShareParts } from './liveKitShareParts';
import { useKeyPairs } from './testKeys';

const keys = useKeyPairs('me', 'bo', 'cy');

const friendBo = () => ({ id: 'bo', displayName: 'Bo', pubKey: keys.bo.pubKey });
const friendCy = () => ({ id: 'cy', displayName: 'Cy', pubKey: keys.cy.pubKey });

function world(options: { e2ee?: boolean } = {}) {
  const room = fakeDeps(options);
  let ownKey: string | null = keys.me.privText;
  const requestShareToken = vi.fn(async (friendId: string) => {
    room.log.push(`token ${friendId}`);
    return { url: 'ws://share.test', token: `tok-${friendId}` };
  });
  const deps: DmShareDeps = {
    requestShareToken,
    ownPrivateKey: async () => ownKey,
    pairSecret,
    loadKit: async () => ({ ...liveKitShareParts, createRoom: (o) => room.deps.createRoom(o) as unknown as ShareRoom, e2ee: room.deps.e2ee }),
  };
  const share = new DmShare(deps);
  share.setUser('me');
  return { share, ...room, requestShareToken, dropOwnKey: () => (ownKey = null) };
}

const tiles = (s: DmShare) => s.getSnapshot().shares.map((t) => [t.identity, t.isLocal, t.sid]);

describe('DmShare', () => {
  it('shares: token, worker, room, the pair secret as shared key, encryption on, connect, then the screen', async () => {
    const w = world();
    await w.share.start(friendBo());
    const secret = await pairSecret(keys.me.priv, keys.bo.pub);
    expect(secret).toMatch(/^[0-9a-f]{64}$/);
    expect(w.log).toEqual(['token bo', `shared key ${secret}`, 'e2ee true', 'connect ws://share.test tok-bo', 'share true']);
    const room = w.lastRoom();
    expect(room.options).toMatchObject({ adaptiveStream: false, dynacast: false, e2ee: { worker: expect.anything() } });
    expect(room.localParticipant.shareOptions).toEqual({
      capture: { audio: true, systemAudio: 'include', resolution: { width: 1920, height: 1080, frameRate: 30 }, contentHint: 'detail' },
      publish: { screenShareEncoding: { maxBitrate: 4_000_000, maxFramerate: 30 }, simulcast: false },
    });
    expect(w.share.getSnapshot().session).toEqual({ friendId: 'bo', role: 'share' });
    expect(tiles(w.share)).toEqual([['me', true, `TR_${Track.Source.ScreenShare}`]]);
  });

  it('both sides of a pair key the share alike', async () => {
    expect(await pairSecret(keys.bo.priv, keys.me.pub)).toBe(await pairSecret(keys.me.priv, keys.bo.pub));
  });

  it('watches without publishing; the friend\'s share comes and goes with the room\'s events', async () => {
    const w = world();
    await w.share.watch(friendBo());
    expect(w.log.filter((l) => l.startsWith('share '))).toEqual([]);
    expect(w.share.getSnapshot()).toEqual({ session: { friendId: 'bo', role: 'watch' }, shares: [] });
    const room = w.lastRoom();
    const sharer = room.arrive('bo', { name: 'Bo' });
    sharer.publish(Track.Source.ScreenShare);
    room.emit(RoomEvent.TrackSubscribed);
    expect(tiles(w.share)).toEqual([['bo', false, `TR_${Track.Source.ScreenShare}`]]);
    expect(w.share.getSnapshot().shares[0]!.name).toBe('Bo');
    room.remoteParticipants.delete('bo');
    room.emit(RoomEvent.ParticipantDisconnected);
    expect(tiles(w.share)).toEqual([]);
    room.emit(RoomEvent.Disconnected);
    await vi.waitFor(() => expect(w.share.getSnapshot().session).toBeNull());
    expect(w.workers[0]!.terminated).toBe(true);
  });

  it('signed out: "unauthorized" 401; no key on either side: "no_keys" 0; nothing is asked for', async () => {
    const w = world();
    w.share.setUser(null);
    await expect(w.share.start(friendBo())).rejects.toEqual(new ApiError('unauthorized', 401));
    w.share.setUser('me');
    await expect(w.share.watch({ id: 'bo', displayName: 'Bo' } as ReturnType<typeof friendBo>)).rejects.toMatchObject({ code: 'no_keys', status: 0 });
    w.dropOwnKey();
    await expect(w.share.start(friendBo())).rejects.toMatchObject({ code: 'no_keys', status: 0 });
    expect(w.requestShareToken).not.toHaveBeenCalled();
    expect(w.rooms).toHaveLength(0);
  });

  it('one share at a time: sharing with Cy ends the watch with Bo, whose room then cannot touch the tiles', async () => {
    const w = world();
    await w.share.watch(friendBo());
    const first = w.lastRoom();
    await w.share.start(friendCy());
    expect([first.disconnects, w.workers[0]!.terminated, w.workers[1]!.terminated]).toEqual([1, true, false]);
    expect(w.share.getSnapshot().session).toEqual({ friendId: 'cy', role: 'share' });
    first.arrive('bo').publish(Track.Source.ScreenShare);
    first.emit(RoomEvent.TrackSubscribed);
    first.emit(RoomEvent.Disconnected);
    await Promise.resolve();
    expect(tiles(w.share).map(([id]) => id)).toEqual(['me']);
    expect(w.share.getSnapshot().session?.friendId).toBe('cy');
  });

  it.each([
    ['the screen cannot be published', (r: FakeRoom) => (r.localParticipant.shareResult = async () => { throw new DOMException('denied', 'NotAllowedError'); }), 'NotAllowedError'],
    ['the connection fails', (r: FakeRoom) => (r.connectResult = async () => { throw new Error('could not connect'); }), 'Error'],
  ])('when %s: it raises and leaves no session, room or worker behind', async (_name, breakRoom, errorName) => {
    const w = world();
    const createRoom = w.deps.createRoom;
    w.deps.createRoom = (o) => {
      const room = createRoom(o);
      breakRoom(room as unknown as FakeRoom);
      return room;
    };
    await expect(w.share.start(friendBo())).rejects.toMatchObject({ name: errorName });
    expect(w.share.getSnapshot()).toEqual({ session: null, shares: [] });
    expect([w.lastRoom().disconnects, w.workers[0]!.terminated]).toEqual([1, true]);
  });

  it('a stop during the token request ends the start quietly, without a room', async () => {
    const w = world();
    let release!: () => void;
    w.requestShareToken.mockImplementationOnce(() => new Promise((r) => (release = () => r({ url: 'ws://x', token: 't' }))));
    const starting = w.share.start(friendBo());
    await vi.waitFor(() => expect(release).toBeDefined());
    await w.share.stop();
    release();
    await starting;
    expect([w.rooms.length, w.share.getSnapshot().session]).toEqual([0, null]);
  });

  it('without frame encryption in the webview: no worker, no key, the room made plain', async () => {
    const w = world({ e2ee: false });
    await w.share.start(friendBo());
    expect(w.workers).toHaveLength(0);
    expect(w.log).toEqual(['token bo', 'connect ws://share.test tok-bo', 'share true']);
    expect(w.lastRoom().options).toEqual({ adaptiveStream: false, dynacast: false });
  });

  it('signing out leaves the share', async () => {
    const w = world();
    await w.share.start(friendBo());
    w.share.setUser(null);
    await vi.waitFor(() => expect(w.lastRoom().disconnects).toBe(1));
    expect([w.share.getSnapshot().session, w.workers[0]!.terminated]).toEqual([null, true]);
  });
});
