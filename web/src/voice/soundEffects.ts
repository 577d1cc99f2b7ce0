import { API_ORIGIN } from '../config';
import { createSoundEffects } from './soundEffectsCore';

export type { Clip, SfxManifest } from './sfxManifest';

/** The run's sound effects, played on the webview's default output (never the room's speaker). */
export const soundEffects = createSoundEffects({
  soundBase: `${API_ORIGIN}/sfx/`,
  fetch: (input, init) => fetch(input, init),
  createSound: (url) => new Audio(url),
  createBeepContext: () => new AudioContext(),
  warn: (message) => console.warn(message),
});

export const { loadSfxManifest, setRoomClips, findClip, clipUrl, playSound, playClip, playJoinLeave, beep } = soundEffects;
