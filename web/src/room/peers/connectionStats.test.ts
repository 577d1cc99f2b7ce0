import { Track } from 'livekit-client';
import { describe, expect, it } from 'vitest';
import { measureOwn, measureRemote, measureRoom, statsKey, type LossBaselines, type StatsEntry } from './connectionStats';
import { decodeState, encodeState } from './stateBroadcast';
import { FakeParticipant } from '../testController';

const remoteInbound = (fields: Record<string, unknown>): StatsEntry => ({ type: 'remote-inbound-rtp', ...fields });
const outbound = (packetsSent: unknown): StatsEntry => ({ type: 'outbound-rtp', packetsSent });
const inbound = (fields: Record<string, unknown>): StatsEntry => ({ type: 'inbound-rtp', ...fields });

describe('the own statistics, pass after pass', () => {
  it.each<[string, StatsEntry[], object]>([
    // The report lists the outbound entry first, as the webview does (its ids sort that way).
    ['first pass', [outbound(100), remoteInbound({ roundTripTime: 0.0314, jitter: 0.0046, packetsLost: 0 })], { rtt: 31, jitterMs: 5, lossPct: 0 }],
    ['5 of 100 lost', [outbound(200), remoteInbound({ roundTripTime: 0.02, jitter: 0.001, packetsLost: 5 })], { rtt: 20, jitterMs: 1, lossPct: 5 }],
    ['1 of 100 lost', [outbound(300), remoteInbound({ roundTripTime: 0.02, packetsLost: 6 })], { rtt: 20, lossPct: 1 }],
    ['nothing sent since', [outbound(300), remoteInbound({ packetsLost: 6 })], { lossPct: 0 }],
    // A restarted sender counts from zero again: no negative loss, and the counts start anew.
    ['counters reset', [outbound(10), remoteInbound({ packetsLost: 1 })], { lossPct: 0 }],
    ['1 of 80 after the reset, rounded half up', [outbound(90), remoteInbound({ packetsLost: 2 })], { lossPct: 1.3 }],
    ['loss not given', [remoteInbound({ roundTripTime: 'soon', jitter: null }), outbound('many')], {}],
    ['other entries only', [{ type: 'candidate-pair', currentRoundTripTime: 0.5 }], {}],
  ])('%s', (_name, entries, expected) => {
    expect(measureOwn('me', entries, ownBaselines)).toEqual(expected);
  });
  const ownBaselines: LossBaselines = new Map();

  it('keeps the counts it reads under the identity and identity + ":sent"', () => {
    expect(Object.fromEntries(ownBaselines)).toEqual({ me: { lost: 2, total: 90 }, 'me:sent': { lost: 0, total: 90 } });
  });
});

describe('a remote participant’s statistics, pass after pass', () => {
  const baselines: LossBaselines = new Map();
  it.each<[string, StatsEntry[], object]>([
    ['first pass', [inbound({ jitter: 0.0124, packetsLost: 1, packetsReceived: 99 })], { jitterMs: 12, lossPct: 1 }],
    ['1 of 8 lost', [inbound({ jitter: 0.002, packetsLost: 2, packetsReceived: 106 })], { jitterMs: 2, lossPct: 12.5 }],
    ['nothing received since', [inbound({ packetsLost: 2, packetsReceived: 106 })], { lossPct: 0 }],
    ['counters reset', [inbound({ packetsLost: 0, packetsReceived: 5 })], { lossPct: 0 }],
    ['counts missing', [inbound({ packetsReceived: 15 })], { lossPct: 0 }],
    ['no inbound entry', [remoteInbound({ roundTripTime: 0.1 })], {}],
  ])('%s', (_name, entries, expected) => {
    expect(measureRemote('bo', entries, baselines, undefined)).toEqual(expected);
  });

  it('shows what the participant broadcast of itself over what was measured here', () => {
    const entries = [inbound({ jitter: 0.05, packetsLost: 0, packetsReceived: 10 })];
    const fresh: LossBaselines = new Map();
    expect(measureRemote('bo', entries, fresh, { micOff: false, deafened: false, rtt: 80, loss: 2.5 })).toEqual({ rtt: 80, jitterMs: 50, lossPct: 2.5 });
    expect(measureRemote('cy', [], fresh, { micOff: false, deafened: false, jit: 7 })).toEqual({ jitterMs: 7 });
  });
});

describe('a whole pass', () => {
  it('reads each microphone track, counts a failed reading as none, and falls back to /health', async () => {
    const me = new FakeParticipant('me', []);
    const bo = new FakeParticipant('bo', []);
    const cy = new FakeParticipant('cy', []);
    bo.publish(Track.Source.Microphone).track.stats = () => [inbound({ jitter: 0.003, packetsLost: 0, packetsReceived: 50 })];
    cy.publish(Track.Source.Microphone).track.stats = () => {
      throw new Error('closed');
    };
    const state = { baselines: new Map(), broadcasts: new Map(), ping: async () => 17 };
    expect(Object.fromEntries(await measureRoom(me, [bo, cy], state))).toEqual({
      me: { rtt: 17 },
      bo: { jitterMs: 3, lossPct: 0 },
      cy: {},
    });

    me.publish(Track.Source.Microphone).track.stats = () => [remoteInbound({ roundTripTime: 0.009 })];
    const ping = { ...state, ping: async () => Promise.reject(new Error('offline')) };
    expect((await measureRoom(me, [], ping)).get('me')).toEqual({ rtt: 9 });
    me.publications.clear();
    expect((await measureRoom(me, [], ping)).get('me')).toEqual({});
  });
});

describe('the state broadcast', () => {
  it('carries the switches and the own figures that were measured', () => {
    const text = (bytes: Uint8Array) => JSON.parse(new TextDecoder().decode(bytes));
    expect(text(encodeState({ micOn: false, deafened: true }, undefined))).toEqual({ micOff: true, deafened: true });
    expect(text(encodeState({ micOn: true, deafened: false }, { rtt: 20, jitterMs: 3, lossPct: 0 }))).toEqual({
      micOff: false, deafened: false, rtt: 20, jit: 3, loss: 0,
    });
    expect(statsKey({ rtt: 20, lossPct: 0 })).toBe('20//0');
    expect(statsKey(undefined)).toBe('//');
  });

  it.each([
    ['{"micOff":true,"deafened":true,"rtt":12,"jit":1.5,"loss":0}', { micOff: true, deafened: true, rtt: 12, jit: 1.5, loss: 0 }],
    ['{"micOff":"yes","deafened":1,"rtt":"12","jit":null,"loss":1e999}', { micOff: false, deafened: false }],
    ['{}', { micOff: false, deafened: false }],
    ['{"rtt":1e21,"jit":-3,"loss":101}', { micOff: false, deafened: false }],
    ['{"rtt":60000,"jit":60001,"loss":100}', { micOff: false, deafened: false, rtt: 60_000, loss: 100 }],
    ['{"rtt":0,"jit":0,"loss":-0.1}', { micOff: false, deafened: false, rtt: 0, jit: 0 }],
    ['not json', null],
    ['"text"', null],
    ['null', null],
  ])('reads %s', (json, state) => {
    expect(decodeState(new TextEncoder().encode(json))).toEqual(state);
  });
});
