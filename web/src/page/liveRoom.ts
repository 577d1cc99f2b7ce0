import { ExternalE2EEKeyProvider, isE2EESupported, Room } from 'livekit-client';
// A module worker from the built asset (the build's worker format is "es"): LiveKit's, taking relayed frames.
import E2EEWorker from '../room/e2ee/e2eeWorker?worker';
import { roomApi } from './api';
import { browserStorage } from '../api/storage';
import { deriveChatKey } from '../crypto/chatKey';
import { newSecret } from '../crypto/inviteCode';
import { roomProof } from '../crypto/roomProof';
import { bindPushToTalk } from '../voice/pushToTalk';
import { createVoiceProcessor, setNoiseSuppression, sharedAudioContext } from '../voice/voiceProcessor';
import { openTrackAnalyser } from '../room/media/levelMeter';
import { relayReceiverStreams } from '../room/e2ee/receiverRelay';
import type { MediaEncryption, RoomControllerDeps } from '../room/roomController';

export const liveEncryption: MediaEncryption = {
  supported: isE2EESupported,
  startWorker: () => {
    relayReceiverStreams(window);
    return new E2EEWorker();
  },
  // Shared-key mode is this provider's only mode.
  keyProvider: () => new ExternalE2EEKeyProvider(),
};

/** The controller's dependencies in the page: the real service, crypto, LiveKit and browser. */
export function liveRoomDeps(seams: Pick<RoomControllerDeps, 'report' | 'sounds'>): RoomControllerDeps {
  return {
    api: roomApi,
    keys: { newSecret: () => newSecret(), roomProof, deriveChatKey },
    createRoom: (options) => new Room(options),
    e2ee: liveEncryption,
    devices: {
      // Without asking for permission: the labels stay empty until the microphone was allowed once.
      list: (kind) => Room.getLocalDevices(kind, false),
      // Absent outside a secure context.
      events: navigator.mediaDevices ?? null,
    },
    voice: { setNoiseSuppression, sharedAudioContext, createVoiceProcessor, bindPushToTalk: (key, onHeld) => bindPushToTalk(key, onHeld) },
    openAnalyser: (track) => openTrackAnalyser(track, sharedAudioContext()),
    storage: browserStorage('localStorage'),
    urls: {
      create: (bytes, mime) => URL.createObjectURL(new Blob([bytes], { type: mime })),
      revoke: (url) => URL.revokeObjectURL(url),
    },
    ...seams,
    window,
    document,
    now: () => Date.now(),
    nextFrame: (run) => {
      // A hidden window draws no frames; the timer still brings the change within its pace.
      let ran = false;
      const once = () => {
        if (ran) return;
        ran = true;
        run();
      };
      window.requestAnimationFrame(once);
      window.setTimeout(once, 250);
    },
    setTimeout: (run, ms) => window.setTimeout(run, ms),
    setInterval: (run, ms) => window.setInterval(run, ms),
    clearInterval: (handle) => window.clearInterval(handle as number),
  };
}
