/** 16-bit PCM mono WAV bytes of the samples (clipped to -1..1). */
export function encodeWav(samples: Float32Array, sampleRate: number): Buffer {
  const data = samples.length * 2;
  const out = Buffer.alloc(44 + data);
  out.write('RIFF', 0, 'ascii');
  out.writeUInt32LE(36 + data, 4);
  out.write('WAVEfmt ', 8, 'ascii');
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(1, 20); // PCM
  out.writeUInt16LE(1, 22); // mono
  out.writeUInt32LE(sampleRate, 24);
  out.writeUInt32LE(sampleRate * 2, 28);
  out.writeUInt16LE(2, 32);
  out.writeUInt16LE(16, 34);
  out.write('data', 36, 'ascii');
  out.writeUInt32LE(data, 40);
  for (let i = 0; i < samples.length; i++) {
    const v = Math.max(-1, Math.min(1, samples[i]!));
    out.writeInt16LE(Math.round(v * 32767), 44 + i * 2);
  }
  return out;
}

/** Sine notes played one after another, each with a short fade in and out so it does not click. */
export function tones(sampleRate: number, notes: Array<{ hz: number; ms: number }>, gain = 0.3): Float32Array {
  const total = notes.reduce((n, note) => n + Math.round((sampleRate * note.ms) / 1000), 0);
  const out = new Float32Array(total);
  const fade = Math.round(sampleRate * 0.005);
  let at = 0;
  for (const { hz, ms } of notes) {
    const n = Math.round((sampleRate * ms) / 1000);
    for (let i = 0; i < n; i++) {
      const edge = Math.min(1, i / fade, (n - 1 - i) / fade);
      out[at + i] = gain * edge * Math.sin((2 * Math.PI * hz * i) / sampleRate);
    }
    at += n;
  }
  return out;
}
