import { parseManifest, toRoomClips, type Clip, type SfxManifest } from './sfxManifest';

/** The part of an audio element that playback needs. */
export interface Sound {
  volume: number;
  play(): Promise<void>;
  pause(): void;
}

export interface SoundEffectsEnv {
  /** The service's "/sfx/" address, with its trailing slash. */
  soundBase: string;
  fetch: typeof fetch;
  createSound: (url: string) => Sound;
  createBeepContext: () => BaseAudioContext;
  warn: (message: string) => void;
}

export interface RoomClipEntry {
  id: string;
  label: string;
  url: string;
}

const reason = (e: unknown) => (e instanceof Error ? e.message : String(e));

/**
 * Sound-effect state for one run: the manifest (asked for once), the room's clips, the sound that
 * an effect clip cuts off, and the beep context. Nothing here throws to its caller.
 */
export function createSoundEffects(env: SoundEffectsEnv) {
  let manifest: SfxManifest | null = null;
  let request: Promise<SfxManifest | null> | null = null;
  let roomClips: Clip[] = [];
  let exclusive: Sound | null = null;
  let beepContext: BaseAudioContext | null = null;
  const listeners = new Set<() => void>();
  const notify = () => listeners.forEach((l) => l());

  function prefetch(url: string): void {
    env.fetch(url, { cache: 'force-cache' }).catch((e: unknown) => env.warn(`sfx prefetch failed: ${url}: ${reason(e)}`));
  }

  async function requestManifest(): Promise<SfxManifest | null> {
    try {
      const res = await env.fetch(`${env.soundBase}manifest.json`, { cache: 'force-cache' });
      if (!res.ok) throw new Error(`HTTP ${res.status}`);
      const parsed = parseManifest(await res.json());
      if (!parsed) throw new Error('not a manifest');
      return parsed;
    } catch (e) {
      env.warn(`sfx manifest unavailable: ${reason(e)}`);
      return null;
    }
  }

  /** The manifest, or null when the run's one request failed. */
  function loadSfxManifest(): Promise<SfxManifest | null> {
    if (manifest) return Promise.resolve(manifest);
    request ??= requestManifest().then((result) => {
      manifest = result;
      notify();
      if (result) {
        for (const file of [result.join, result.leave, ...result.clips.map((c) => c.file)]) {
          if (file) prefetch(env.soundBase + file);
        }
      }
      return result;
    });
    return request;
  }

  /** Replaces the room's clips (the room's sound-effect list; empty when the room ends). */
  function setRoomClips(list: readonly RoomClipEntry[]): void {
    roomClips = toRoomClips(list);
    for (const clip of roomClips) prefetch(clip.url!);
    notify();
  }

  /** A built-in clip wins over a room clip with the same id. */
  function findClip(id: string): Clip | null {
    return manifest?.clips.find((c) => c.id === id) ?? roomClips.find((c) => c.id === id) ?? null;
  }

  const clipUrl = (clip: Clip) => clip.url || env.soundBase + clip.file;

  function playSound(url: string, volume: number, cutsOthers: boolean): void {
    try {
      if (cutsOthers) exclusive?.pause();
      const sound = env.createSound(url);
      sound.volume = volume;
      if (cutsOthers) exclusive = sound;
      // A refused start (autoplay policy, missing file) leaves the clip silent.
      sound.play().catch(() => undefined);
    } catch (e) {
      env.warn(`sfx playback failed: ${reason(e)}`);
    }
  }

  function playClip(id: string, volume = 0.7): void {
    const clip = findClip(id);
    if (clip) playSound(clipUrl(clip), volume, true);
  }

  async function playJoinLeave(kind: string, volume = 0.6): Promise<void> {
    const loaded = manifest ?? (await loadSfxManifest());
    const file = kind === 'join' ? loaded?.join : loaded?.leave;
    if (file) playSound(env.soundBase + file, volume, false);
  }

  function beep(kind: string): void {
    try {
      beepContext ??= env.createBeepContext();
      const ctx = beepContext;
      const t = ctx.currentTime;
      const osc = ctx.createOscillator();
      const gain = ctx.createGain();
      osc.type = 'sine';
      osc.frequency.value = kind === 'on' ? 880 : 520;
      osc.connect(gain).connect(ctx.destination);
      gain.gain.setValueAtTime(0.0001, t);
      gain.gain.exponentialRampToValueAtTime(0.12, t + 0.01);
      gain.gain.exponentialRampToValueAtTime(0.0001, t + 0.08);
      osc.start(t);
      osc.stop(t + 0.09);
    } catch (e) {
      env.warn(`beep failed: ${reason(e)}`);
    }
  }

  return {
    loadSfxManifest,
    setRoomClips,
    findClip,
    clipUrl,
    playSound,
    playClip,
    playJoinLeave,
    beep,
    builtInClips: (): Clip[] => manifest?.clips ?? NO_CLIPS,
    roomClips: (): Clip[] => roomClips,
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

const NO_CLIPS: Clip[] = [];

export type SoundEffects = ReturnType<typeof createSoundEffects>;
