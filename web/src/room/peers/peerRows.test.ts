import { Track } from 'livekit-client';
import { describe, expect, it } from 'vitest';
import { buildPeerRows, buildShareTiles, type RowContext } from './peerRows';
import { FakeParticipant } from '../testController';

const ctx = (change: Partial<RowContext> = {}): RowContext => ({
  media: { micOn: true, deafened: false },
  localLevel: 0,
  volumes: new Map(),
  stats: new Map(),
  broadcasts: new Map(),
  ...change,
});
const person = (identity: string, init: ConstructorParameters<typeof FakeParticipant>[2] = {}) =>
  new FakeParticipant(identity, [], init);

describe('peer rows', () => {
  it('show the own participant from the local state and a remote one from the room', () => {
    const me = person('me', { name: 'Me', metadata: '{"role":"owner","cid":"c-me","uid":"u1","avatar":"https://cdn.test/a.png"}' });
    me.publish(Track.Source.Microphone);
    const bo = person('c-bo', {
      metadata: '{"role":"admin","cid":"c-bo","avatar":"http://cdn.test/b.png"}',
      isSpeaking: true,
      connectionQuality: 'poor',
      isEncrypted: true,
      permissions: { canPublish: false, canPublishData: false },
    });
    bo.publish(Track.Source.ScreenShare);
    const rows = buildPeerRows(me, [bo], ctx({
      media: { micOn: false, deafened: true },
      volumes: new Map([['c-bo', 0.3]]),
      stats: new Map([['me', { rtt: 40 }], ['c-bo', { rtt: 12, jitterMs: 3, lossPct: 1.5 }]]),
    }), []);
    expect(rows).toEqual([
      {
        identity: 'me', name: 'Me', isLocal: true, micOn: false, speaking: false, quality: 'excellent', encrypted: false,
        canSpeak: true, canChat: true, sharing: false, role: 'owner', cid: 'c-me', uid: 'u1', avatar: 'https://cdn.test/a.png',
        volume: 1, deafened: true, rtt: 40,
      },
      {
        identity: 'c-bo', name: 'c-bo', isLocal: false, micOn: false, speaking: true, quality: 'poor', encrypted: true,
        canSpeak: false, canChat: false, sharing: true, role: 'admin', cid: 'c-bo',
        volume: 0.3, deafened: false, rtt: 12, jitterMs: 3, lossPct: 1.5,
      },
    ]);
  });

  it.each([
    ['excellent', 'excellent'],
    ['lost', 'lost'],
    ['unknown', 'unknown'],
    ['superb', 'unknown'],
    ['', 'unknown'],
  ])('quality %j shows as %s', (given, shown) => {
    const [row] = buildPeerRows(person('me', { connectionQuality: given }), [], ctx(), []);
    expect(row!.quality).toBe(shown);
  });

  it('a guest without metadata is a member without client id, account or picture', () => {
    const [, row] = buildPeerRows(person('me'), [person('g', { metadata: 'not json' })], ctx(), []);
    expect(row).toMatchObject({ role: 'member', cid: null });
    expect(row).not.toHaveProperty('uid');
    expect(row).not.toHaveProperty('avatar');
  });

  it('a remote microphone follows its broadcast once one arrived, else its publication', () => {
    const silent = person('a');
    const muted = person('b');
    muted.publish(Track.Source.Microphone).isMuted = true;
    const live = person('c');
    live.publish(Track.Source.Microphone);
    const told = person('d');
    told.publish(Track.Source.Microphone);
    const noTrack = person('e');
    const broadcasts = new Map([['d', { micOff: true, deafened: true }], ['e', { micOff: false, deafened: false }]]);
    const rows = buildPeerRows(person('me'), [silent, muted, live, told, noTrack], ctx({ broadcasts }), []);
    expect(rows.slice(1).map((r) => [r.identity, r.micOn, r.deafened])).toEqual([
      ['a', false, false],
      ['b', false, false],
      ['c', true, false],
      ['d', false, true],
      ['e', true, false],
    ]);
  });

  it.each([
    // own microphone published, muted, level, SDK flag: speaking
    [true, false, 0.07, false, true],
    [true, false, 0.06, false, false],
    [true, true, 0.5, false, false],
    [false, false, 0.5, false, false],
    [false, false, 0, true, true],
  ])('the own row with a microphone %s (muted %s) at level %s and SDK flag %s speaks: %s', (published, muted, level, sdk, speaking) => {
    const me = person('me', { isSpeaking: sdk });
    if (published) me.publish(Track.Source.Microphone).isMuted = muted;
    expect(buildPeerRows(me, [], ctx({ localLevel: level }), [])[0]!.speaking).toBe(speaking);
  });

  it('keeps the objects of unchanged rows, and the list itself when nothing changed', () => {
    const me = person('me');
    const others = [person('a'), person('b'), person('c')];
    const first = buildPeerRows(me, others, ctx(), []);
    expect(buildPeerRows(me, others, ctx(), first)).toBe(first);

    others[1]!.isSpeaking = true;
    const second = buildPeerRows(me, others, ctx(), first);
    expect(second).not.toBe(first);
    expect(second.map((r, i) => r === first[i])).toEqual([true, true, false, true]);

    // A statistics field that appears is a change as well.
    const third = buildPeerRows(me, others, ctx({ stats: new Map([['c', { rtt: 5 }]]) }), second);
    expect(third.map((r, i) => r === second[i])).toEqual([true, true, true, false]);
    expect(buildPeerRows(me, others.slice(0, 2), ctx(), third)).toHaveLength(3);
  });
});

describe('share tiles', () => {
  it('one per video screen share, the own first, the list kept while the same shares run', () => {
    const me = person('me', { name: 'Me' });
    const a = person('a');
    const b = person('b');
    const c = person('c');
    b.publish(Track.Source.ScreenShare);
    // A share publication without a video track shows nothing.
    c.publish(Track.Source.ScreenShare, Track.Kind.Audio);
    const first = buildShareTiles(me, [a, b, c], []);
    expect(first.map((t) => [t.sid, t.identity, t.name, t.isLocal])).toEqual([['TR_screen_share', 'b', 'b', false]]);

    me.publish(Track.Source.ScreenShare);
    const both = buildShareTiles(me, [a, b, c], first);
    expect(both.map((t) => [t.identity, t.isLocal])).toEqual([['me', true], ['b', false]]);
    expect(both[0]!.track).toBe(me.getTrackPublication(Track.Source.ScreenShare)!.track);
    expect(buildShareTiles(me, [a, b, c], both)).toBe(both);

    b.publications.delete(Track.Source.ScreenShare);
    expect(buildShareTiles(me, [a, b, c], both).map((t) => t.identity)).toEqual(['me']);
  });
});
