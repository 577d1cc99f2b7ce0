/** One entry of a speakers-changed update: level is linear 0..1, active says whether it speaks. */
export interface SpeakerChange {
  sid: string;
  level: number;
  active: boolean;
}

export interface SpeakerOptions {
  /** A packet at or below this many dB under full scale counts as voice (RFC 6464 levels). */
  voiceDbov: number;
  /** A participant stays speaking this long after its last voiced packet. */
  holdMs: number;
}

export const DEFAULT_SPEAKER_OPTIONS: SpeakerOptions = { voiceDbov: 50, holdMs: 500 };

interface Track {
  lastVoiceMs: number;
  level: number;
  reported: boolean;
}

/** Active-speaker detection from the audio levels publishers put in their RTP headers. */
export class SpeakerDetector {
  private readonly tracks = new Map<string, Track>();

  constructor(private readonly options: SpeakerOptions = DEFAULT_SPEAKER_OPTIONS) {}

  observe(sid: string, dbov: number, nowMs: number): void {
    const t = this.tracks.get(sid) ?? { lastVoiceMs: -Infinity, level: 0, reported: false };
    if (dbov <= this.options.voiceDbov) {
      t.lastVoiceMs = nowMs;
      t.level = Math.max(t.level * 0.8, 10 ** (-dbov / 20));
    }
    this.tracks.set(sid, t);
  }

  forget(sid: string): void {
    this.tracks.delete(sid);
  }

  /** Who started or stopped speaking since the last call. */
  changes(nowMs: number): SpeakerChange[] {
    const out: SpeakerChange[] = [];
    for (const [sid, t] of this.tracks) {
      const active = nowMs - t.lastVoiceMs < this.options.holdMs;
      if (active === t.reported) continue;
      t.reported = active;
      if (!active) t.level = 0;
      out.push({ sid, level: active ? Math.min(1, t.level) : 0, active });
    }
    return out;
  }
}
