import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { encodeWav } from '../../../devserver/src/wav.ts';
import { speechLike, steadyNoise } from '../harness/speechLike.ts';

const RATE = 48_000;

/** Where the fake microphone's programme changes level; it loops. */
export const MIC_PROGRAMME = { loudSeconds: 2, loudDb: -20, quietSeconds: 2.5, quietDb: -70 };

/**
 * Writes the fake microphone's input: speech at -20 dBFS, then a quiet room at -70 dBFS, far below
 * the gate's default threshold. Returns the Chromium flag that plays it as the microphone.
 */
export function fakeMicrophone(dir: string): string {
  const { loudSeconds, loudDb, quietSeconds, quietDb } = MIC_PROGRAMME;
  const loud = speechLike(RATE, loudSeconds, loudDb);
  const quiet = steadyNoise(RATE, quietSeconds, quietDb);
  const all = new Float32Array(loud.length + quiet.length);
  all.set(loud);
  all.set(quiet, loud.length);
  const file = join(dir, 'microphone.wav');
  writeFileSync(file, encodeWav(all, RATE));
  return `--use-file-for-fake-audio-capture=${file}`;
}
