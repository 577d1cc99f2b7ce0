// The effects menu's clip lists for the screens' tests: two built-in clips and the room's as given,
// never asked of the network.
import type { SoundEffects } from '../../voice/soundEffectsCore';

export function testEffects(roomClips: Array<{ id: string; label: string }> = []): SoundEffects {
  const built = [{ id: 'ding', label: 'Ding', file: 'ding.wav' }, { id: 'boop', label: 'Boop', file: 'boop.wav' }];
  const clips = roomClips.map((c) => ({ ...c, file: '', url: `https://x/${c.id}` }));
  return { subscribe: () => () => {}, builtInClips: () => built, roomClips: () => clips, loadSfxManifest: async () => null } as unknown as SoundEffects;
}
