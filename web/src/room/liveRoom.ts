import { ExternalE2EEKeyProvider, isE2EESupported, Room, Track } from 'livekit-client';
// A module worker from the built asset (the build's worker format is "es").
import E2EEWorker from 'livekit-client/e2ee-worker?worker';
import { roomApi } from '../api/service';
import { deriveChatKey } from '../crypto/chatKey';
import { newSecret } from '../crypto/inviteCode';
import { roomProof } from '../crypto/roomProof';
import { CAPTURE_DEFAULTS } from './constants';
import type { LiveRoom, MediaEncryption, RoomControllerDeps } from './roomController';

export const liveEncryption: MediaEncryption = {
  supported: isE2EESupported,
  startWorker: () => new E2EEWorker(),
  // Shared-key mode is this provider's only mode.
  keyProvider: () => new ExternalE2EEKeyProvider(),
};

/** Mutes or unmutes the published microphone; publishes it the first time it opens. */
export async function liveMicrophone(room: LiveRoom, open: boolean, maxBitrate: number | undefined): Promise<void> {
  const local = room.localParticipant;
  const publication = local.getTrackPublication(Track.Source.Microphone);
  if (publication?.track) {
    if (open && publication.isMuted) await publication.unmute();
    if (!open && !publication.isMuted) await publication.mute();
    return;
  }
  if (open) await local.setMicrophoneEnabled(true, { ...CAPTURE_DEFAULTS }, maxBitrate ? { audioPreset: { maxBitrate } } : undefined);
}

/** The controller's dependencies in the page: the real service, crypto, LiveKit and browser. */
export function liveRoomDeps(seams: Pick<RoomControllerDeps, 'report' | 'sounds'>): RoomControllerDeps {
  return {
    api: roomApi,
    keys: { newSecret: () => newSecret(), roomProof, deriveChatKey },
    createRoom: (options) => new Room(options),
    e2ee: liveEncryption,
    microphone: liveMicrophone,
    ...seams,
    window,
    document,
    now: () => Date.now(),
    setTimeout: (run, ms) => window.setTimeout(run, ms),
  };
}
