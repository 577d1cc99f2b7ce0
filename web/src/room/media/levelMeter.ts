const SAMPLES = 256;

/** The level of unsigned time-domain bytes (128 is silence): four times their RMS, at most 1. */
export function levelOf(bytes: Uint8Array): number {
  let sum = 0;
  for (const b of bytes) sum += ((b - 128) / 128) ** 2;
  return bytes.length ? Math.min(1, 4 * Math.sqrt(sum / bytes.length)) : 0;
}

/** The nine steps (0 to 8) the rows follow, so they re-render only when the level moves by about an eighth. */
export const levelStep = (level: number): number => Math.round(level * 8);

/** An analyser listening to one track, with what it takes to stop listening. */
export interface TrackAnalyser {
  read(into: Uint8Array<ArrayBuffer>): void;
  close(): void;
}

/**
 * An analyser (fftSize 512) fed by the track alone, in `ctx`: the context the voice processor runs
 * in, so the meter opens no audio output of its own. Closing disconnects it; the context runs on.
 */
export function openTrackAnalyser(track: MediaStreamTrack, ctx: AudioContext): TrackAnalyser {
  const analyser = ctx.createAnalyser();
  analyser.fftSize = 512;
  const source = ctx.createMediaStreamSource(new MediaStream([track]));
  source.connect(analyser);
  return {
    read: (into) => analyser.getByteTimeDomainData(into),
    close: () => {
      try {
        source.disconnect();
      } catch {
        // Already torn down.
      }
    },
  };
}

/** The own microphone level; keeps one analyser for as long as the track stays the same. */
export class LevelMeter {
  private current: { trackId: string; analyser: TrackAnalyser } | null = null;
  private readonly bytes = new Uint8Array(SAMPLES);

  constructor(private readonly open: (track: MediaStreamTrack) => TrackAnalyser) {}

  /** The level of a live track; 0 without one. */
  read(track: MediaStreamTrack | undefined): number {
    if (!track || track.readyState !== 'live') return 0;
    if (this.current?.trackId !== track.id) {
      this.close();
      this.current = { trackId: track.id, analyser: this.open(track) };
    }
    this.current.analyser.read(this.bytes);
    return levelOf(this.bytes);
  }

  close(): void {
    this.current?.analyser.close();
    this.current = null;
  }
}
