import type { Routes } from './http.ts';
import { encodeWav, tones } from './wav.ts';

const RATE = 22_050;

/** The built-in sounds: short generated tones, so no media has to be shipped with the service. */
const SOUNDS: Record<string, Array<{ hz: number; ms: number }>> = {
  'join.wav': [{ hz: 660, ms: 90 }, { hz: 880, ms: 120 }],
  'leave.wav': [{ hz: 880, ms: 90 }, { hz: 587, ms: 140 }],
  'ding.wav': [{ hz: 1320, ms: 250 }],
  'boop.wav': [{ hz: 330, ms: 120 }, { hz: 247, ms: 160 }],
};

export const SFX_MANIFEST = {
  join: 'join.wav',
  leave: 'leave.wav',
  clips: [
    { id: 'ding', label: 'Ding', file: 'ding.wav' },
    { id: 'boop', label: 'Boop', file: 'boop.wav' },
  ],
};

/** The sound-effect manifest and its files under /sfx/. */
export function registerSfx(routes: Routes): void {
  routes.set('GET /sfx/manifest.json', () => ({ status: 200, json: SFX_MANIFEST }));
  for (const [file, notes] of Object.entries(SOUNDS)) {
    const data = encodeWav(tones(RATE, notes), RATE);
    routes.set(`GET /sfx/${file}`, () => ({ status: 200, raw: { type: 'audio/wav', data } }));
  }
}
