import { useEffect, useSyncExternalStore } from 'react';
import type { Clip } from './sfxManifest';
import { soundEffects } from './soundEffects';
import type { SoundEffects } from './soundEffectsCore';

/** The manifest's clips, empty until it is there; asks for it when mounted. */
export function useBuiltInClips(effects: SoundEffects = soundEffects): Clip[] {
  useEffect(() => void effects.loadSfxManifest(), [effects]);
  return useSyncExternalStore(effects.subscribe, effects.builtInClips);
}

export function useRoomClips(effects: SoundEffects = soundEffects): Clip[] {
  return useSyncExternalStore(effects.subscribe, effects.roomClips);
}
