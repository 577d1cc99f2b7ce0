import { PATIENCE_MS, until } from './patience.ts';

// What a person hears in a room: the decoded audio the page plays for the others.

// Speech and beeps peak far above this; frames that did not decrypt, and an unpublished microphone, decode to silence.
export const AUDIBLE = 0.05;

/** Script for the page: the loudest sample of each remote audio element over `ms`. */
export const remotePeaks = (ms: number) => `(async () => {
  const context = new AudioContext();
  await context.resume();
  const analysers = Array.from(document.querySelectorAll('#tw-audio audio')).filter((a) => a.srcObject).map((a) => {
    const analyser = context.createAnalyser();
    context.createMediaStreamSource(a.srcObject).connect(analyser);
    return analyser;
  });
  const peaks = analysers.map(() => 0);
  const samples = new Float32Array(2048);
  for (const end = performance.now() + ${ms}; performance.now() < end; await new Promise((r) => setTimeout(r, 20))) {
    analysers.forEach((analyser, i) => {
      analyser.getFloatTimeDomainData(samples);
      for (const v of samples) peaks[i] = Math.max(peaks[i], Math.abs(v));
    });
  }
  await context.close();
  return peaks;
})()`;

export type Measure = (ms: number) => Promise<number[]>;

/** Waits until `who` hears the one other person in the room. */
export async function hears(who: string, measure: Measure, timeoutMs = PATIENCE_MS): Promise<void> {
  await until(`${who} hears the other`, async () => {
    const peaks = await measure(1000);
    if (peaks.length === 1 && peaks[0]! > AUDIBLE) return true;
    throw new Error(`hears nothing of the other: ${JSON.stringify(peaks)}`);
  }, timeoutMs);
}

/**
 * Waits until `who` hears nothing at all through a whole `ms` (longer than the other's microphone
 * takes to speak again), so a silence found is not a pause between words.
 */
export async function hearsNothingFor(who: string, measure: Measure, ms: number, timeoutMs = PATIENCE_MS): Promise<void> {
  await until(`${who} hears nothing through ${ms} ms`, async () => {
    const peaks = await measure(ms);
    if (peaks.every((p) => p < AUDIBLE)) return true;
    throw new Error(`still hears the other: ${JSON.stringify(peaks)}`);
  }, timeoutMs);
}
