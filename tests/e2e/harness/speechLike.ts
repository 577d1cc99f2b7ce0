/**
 * Deterministic speech-like audio: a voiced source with a wandering pitch, harmonics shaped by
 * moving formants, syllables at about 4 a second and a little breath noise. Used as the fake
 * microphone's input and as the benchmark's programme.
 */

function random(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const formant = (hz: number, centre: number, width: number) => Math.exp(-(((hz - centre) / width) ** 2));

/** Scales the samples in place to the given RMS level in dBFS. */
export function normalise(samples: Float32Array<ArrayBuffer>, rmsDb: number): Float32Array<ArrayBuffer> {
  let sum = 0;
  for (const v of samples) sum += v * v;
  const rms = Math.sqrt(sum / samples.length) || 1;
  const k = 10 ** (rmsDb / 20) / rms;
  for (let i = 0; i < samples.length; i++) samples[i]! *= k;
  return samples;
}

export function speechLike(sampleRate: number, seconds: number, rmsDb = -20, seed = 1): Float32Array<ArrayBuffer> {
  const rnd = random(seed);
  const out = new Float32Array(Math.round(sampleRate * seconds));
  const syllable = Math.round(sampleRate * 0.25);
  let phase = 0;
  let f1 = 600;
  let f2 = 1400;
  let weights: number[] = [];
  for (let i = 0; i < out.length; i++) {
    const t = i / sampleRate;
    const inSyllable = i % syllable;
    if (inSyllable === 0) {
      // A new vowel every syllable.
      f1 = 300 + rnd() * 500;
      f2 = 900 + rnd() * 1500;
    }
    const f0 = 125 + 25 * Math.sin(2 * Math.PI * 0.7 * t) + 8 * Math.sin(2 * Math.PI * 2.3 * t);
    if (inSyllable % 480 === 0) {
      weights = [];
      for (let k = 1; k * f0 < 4000; k++) {
        const hz = k * f0;
        weights.push((formant(hz, f1, 120) + 0.6 * formant(hz, f2, 180) + 0.2 * formant(hz, 2600, 300)) / k ** 0.5);
      }
    }
    phase += (2 * Math.PI * f0) / sampleRate;
    let v = 0;
    for (let k = 0; k < weights.length; k++) v += weights[k]! * Math.sin((k + 1) * phase);
    const envelope = Math.sin((Math.PI * inSyllable) / syllable) ** 0.6;
    out[i] = envelope * (v + 0.02 * (rnd() * 2 - 1));
  }
  return normalise(out, rmsDb);
}

/** A steady low rumble, like a fan or traffic (brown noise), at an RMS level in dBFS. */
export function steadyNoise(sampleRate: number, seconds: number, rmsDb: number, seed = 2): Float32Array<ArrayBuffer> {
  const rnd = random(seed);
  const out = new Float32Array(Math.round(sampleRate * seconds));
  let v = 0;
  for (let i = 0; i < out.length; i++) out[i] = v = (v + 0.02 * (rnd() * 2 - 1)) / 1.02;
  return normalise(out, rmsDb);
}
