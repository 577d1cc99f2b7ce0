// @vitest-environment happy-dom
import { act, render } from '@testing-library/react';
import { createElement } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { createSoundEffects, type Sound } from './soundEffectsCore';
import { useBuiltInClips, useRoomClips } from './useClips';

const BASE = 'http://sfx.test/sfx/';
const MANIFEST = {
  join: 'join.wav',
  leave: 'leave.wav',
  clips: [
    { id: 'ding', label: 'Ding', file: 'ding.wav' },
    { id: 'horn', label: 'Horn', file: 'horn.wav' },
  ],
  extra: 'ignored',
};

class FakeSound implements Sound {
  private level = 1;
  playing = false;
  get volume() {
    return this.level;
  }
  // Like a media element: a volume outside 0..1 is refused.
  set volume(v: number) {
    if (!(v >= 0 && v <= 1)) throw new DOMException('volume out of range', 'IndexSizeError');
    this.level = v;
  }
  constructor(
    readonly url: string,
    private readonly refuse: boolean,
  ) {}
  play() {
    if (this.refuse) return Promise.reject(new DOMException('no', 'NotAllowedError'));
    this.playing = true;
    return Promise.resolve();
  }
  pause() {
    this.playing = false;
  }
}

type Reply = Response | Error;

/** Sound effects against a fake service whose replies the test chooses per address. */
function setup(replies: Record<string, Reply> = {}, opts: { refusePlay?: boolean } = {}) {
  const requests: Array<{ url: string; cache?: RequestCache }> = [];
  const sounds: FakeSound[] = [];
  const warnings: string[] = [];
  const fetchFn = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = String(input);
    requests.push({ url, cache: init?.cache });
    const reply = replies[url] ?? (url.endsWith('manifest.json') ? Response.json(MANIFEST) : new Response('RIFF'));
    if (reply instanceof Error) throw reply;
    return reply;
  });
  const effects = createSoundEffects({
    soundBase: BASE,
    fetch: fetchFn as typeof fetch,
    createSound: (url) => {
      const s = new FakeSound(url, opts.refusePlay ?? false);
      sounds.push(s);
      return s;
    },
    createBeepContext: () => {
      throw new Error('no audio device');
    },
    warn: (m) => warnings.push(m),
  });
  return { effects, requests, sounds, warnings };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe('sound-effect manifest', () => {
  it('asks once, shares the request and prefetches every named file from the cache', async () => {
    const { effects, requests } = setup();
    const [a, b] = await Promise.all([effects.loadSfxManifest(), effects.loadSfxManifest()]);
    expect(a).toBe(b);
    expect(a?.clips.map((c) => c.id)).toEqual(['ding', 'horn']);
    await effects.loadSfxManifest();
    await flush();
    expect(requests).toEqual(
      ['manifest.json', 'join.wav', 'leave.wav', 'ding.wav', 'horn.wav'].map((f) => ({ url: BASE + f, cache: 'force-cache' })),
    );
  });

  it.each<[string, Reply]>([
    ['a 404 reply', Response.json({ error: 'not_found' }, { status: 404 })],
    ['no answer', new TypeError('Failed to fetch')],
    ['a body that is not JSON', new Response('<html>')],
    ['JSON that is not a manifest', Response.json([1, 2])],
  ])('after %s gives none for the rest of the run, logged but never thrown', async (_, reply) => {
    const { effects, requests, sounds, warnings } = setup({ [`${BASE}manifest.json`]: reply });
    expect(await effects.loadSfxManifest()).toBeNull();
    expect(await effects.loadSfxManifest()).toBeNull();
    await effects.playJoinLeave('join');
    effects.playClip('ding');
    expect(effects.builtInClips()).toEqual([]);
    expect(requests).toHaveLength(1);
    expect(sounds).toHaveLength(0);
    expect(warnings).toEqual([expect.stringMatching(/^sfx manifest unavailable/)]);
  });

  it('keeps the well-formed parts of a broken manifest', async () => {
    const broken = { join: 7, leave: 'bye.wav', clips: [{ id: 'ok', label: 'Ok', file: 'ok.wav' }, { id: 'x' }, null, 'y'] };
    const { effects } = setup({ [`${BASE}manifest.json`]: Response.json(broken) });
    expect(await effects.loadSfxManifest()).toEqual({ join: '', leave: 'bye.wav', clips: [{ id: 'ok', label: 'Ok', file: 'ok.wav' }] });
  });

  it('logs a failed prefetch and a missing file stays silent', async () => {
    const { effects, warnings, sounds } = setup({ [`${BASE}horn.wav`]: new TypeError('Failed to fetch') }, { refusePlay: true });
    await effects.loadSfxManifest();
    await flush();
    expect(warnings).toEqual([`sfx prefetch failed: ${BASE}horn.wav: Failed to fetch`]);
    effects.playClip('horn');
    await flush();
    expect(sounds.map((s) => s.url)).toEqual([`${BASE}horn.wav`]);
  });
});

describe('sound playback', () => {
  it('cuts the effect still playing, while join and leave sounds overlap', async () => {
    const { effects, sounds } = setup();
    await effects.loadSfxManifest();
    effects.playClip('ding');
    await effects.playJoinLeave('join');
    effects.playClip('horn', 0.3);
    await effects.playJoinLeave('leave');
    expect(sounds.map((s) => [s.url.slice(BASE.length), s.volume, s.playing])).toEqual([
      ['ding.wav', 0.7, false],
      ['join.wav', 0.6, true],
      ['horn.wav', 0.3, true],
      ['leave.wav', 0.6, true],
    ]);
  });

  it('loads the manifest first for a join sound asked before it is there', async () => {
    const { effects, sounds } = setup();
    await effects.playJoinLeave('join', 0.2);
    expect(sounds.map((s) => [s.url, s.volume])).toEqual([[`${BASE}join.wav`, 0.2]]);
  });

  it('prefers a built-in clip over a room clip with the same id and plays room clips by their address', async () => {
    const { effects, sounds, requests } = setup();
    await effects.loadSfxManifest();
    effects.setRoomClips([
      { id: 'ding', label: 'Room ding', url: 'http://sfx.test/room/ding.ogg' },
      { id: 'clap', label: 'Clap', url: 'http://sfx.test/room/clap.ogg' },
    ]);
    expect(effects.findClip('ding')?.label).toBe('Ding');
    effects.playClip('ding');
    effects.playClip('clap');
    effects.playClip('nope');
    expect(sounds.map((s) => s.url)).toEqual([`${BASE}ding.wav`, 'http://sfx.test/room/clap.ogg']);
    expect(requests.filter((r) => r.url.includes('/room/'))).toEqual([
      { url: 'http://sfx.test/room/ding.ogg', cache: 'force-cache' },
      { url: 'http://sfx.test/room/clap.ogg', cache: 'force-cache' },
    ]);
  });

  it('skips a sound that cannot be made', () => {
    const { effects, warnings } = setup();
    expect(() => effects.playSound('x', Number.NaN, true)).not.toThrow();
    expect(() => effects.beep('on')).not.toThrow();
    expect(warnings).toEqual([expect.stringMatching(/^sfx playback failed/), 'beep failed: no audio device']);
  });
});

describe('beep', () => {
  it.each([
    ['on', 880],
    ['off', 520],
    ['other', 520],
  ])('%s plays %s Hz with a short envelope', (kind, hz) => {
    const ramps: Array<[number, number]> = [];
    const osc = { type: '', frequency: { value: 0 }, connect: (n: unknown) => n, start: vi.fn(), stop: vi.fn() };
    const gain = {
      gain: { setValueAtTime: (v: number, t: number) => ramps.push([v, t]), exponentialRampToValueAtTime: (v: number, t: number) => ramps.push([v, t]) },
      connect: vi.fn(),
    };
    const ctx = { currentTime: 2, destination: {}, createOscillator: () => osc, createGain: () => gain };
    const makeContext = vi.fn(() => ctx as unknown as BaseAudioContext);
    const effects = createSoundEffects({ soundBase: BASE, fetch, createSound: vi.fn(), createBeepContext: makeContext, warn: vi.fn() });
    effects.beep(kind);
    effects.beep(kind);
    expect(makeContext).toHaveBeenCalledTimes(1);
    expect([osc.type, osc.frequency.value]).toEqual(['sine', hz]);
    expect(ramps.slice(0, 3)).toEqual([
      [0.0001, 2],
      [0.12, 2.01],
      [0.0001, 2.08],
    ]);
    expect(gain.connect).toHaveBeenCalledWith(ctx.destination);
    expect(osc.start).toHaveBeenCalledWith(2);
    expect(osc.stop).toHaveBeenCalledWith(2.09);
  });
});

describe('clip hooks', () => {
  it('follow the manifest and the room list', async () => {
    const { effects } = setup();
    const seen: string[] = [];
    function Probe() {
      const builtIn = useBuiltInClips(effects);
      const room = useRoomClips(effects);
      seen.push(`${builtIn.length}/${room.length}`);
      return null;
    }
    render(createElement(Probe));
    await act(flush);
    act(() => effects.setRoomClips([{ id: 'clap', label: 'Clap', url: 'http://sfx.test/clap.ogg' }]));
    act(() => effects.setRoomClips([]));
    expect(seen.at(0)).toBe('0/0');
    expect(seen).toContain('2/0');
    expect(seen.slice(-2)).toEqual(['2/1', '2/0']);
  });
});
