import { Track, type LocalAudioTrack, type LocalParticipant } from 'livekit-client';
import type { ShareSettings } from '../../api/roomApi';
import { VOICE_PROCESSOR_NAME, type VoiceProcessor } from '../../voice/voiceProcessor';
import { CAPTURE_DEFAULTS } from '../constants';

/** The voice processing the microphone goes through. */
export interface VoiceSeams {
  setNoiseSuppression(on: boolean): void;
  sharedAudioContext(): AudioContext;
  createVoiceProcessor(): VoiceProcessor;
}

export type MicParticipant = Pick<LocalParticipant, 'getTrackPublication' | 'setMicrophoneEnabled'> & {
  permissions?: { canPublish?: boolean };
};

/**
 * Mutes or unmutes the published microphone, or publishes it the first time it opens; a closed
 * microphone is never published, nor one the room's moderators took away. Says whether it published.
 */
export async function syncMicrophone(
  local: MicParticipant,
  open: boolean,
  micId: string,
  maxBitrate: number | undefined,
): Promise<boolean> {
  const publication = local.getTrackPublication(Track.Source.Microphone);
  if (publication) {
    if (open && publication.isMuted) await publication.unmute();
    if (!open && !publication.isMuted) await publication.mute();
    return false;
  }
  // Muted by a moderator: the room would refuse the track, which is no microphone failure.
  if (!open || local.permissions?.canPublish === false) return false;
  const capture = { ...CAPTURE_DEFAULTS, ...(micId ? { deviceId: micId } : {}) };
  await local.setMicrophoneEnabled(true, capture, maxBitrate ? { audioPreset: { maxBitrate } } : undefined);
  return true;
}

export function microphoneTrack(local: Pick<LocalParticipant, 'getTrackPublication'>): LocalAudioTrack | undefined {
  return local.getTrackPublication(Track.Source.Microphone)?.audioTrack;
}

/**
 * Noise suppression and the voice processor on the published microphone. The webview's own
 * suppression runs only while ours is off. Throws when the processor cannot be installed.
 */
export async function applyVoice(track: LocalAudioTrack, noise: boolean, voice: VoiceSeams): Promise<void> {
  voice.setNoiseSuppression(noise);
  // The SDK's mediaStreamTrack is the processed one once a processor runs; the capture is in its stream.
  const capture = track.mediaStream?.getAudioTracks()[0] ?? track.mediaStreamTrack;
  try {
    await capture.applyConstraints({ ...capture.getConstraints(), noiseSuppression: !noise });
  } catch {
    // The capture keeps its former constraints.
  }
  if (track.getProcessor()?.name === VOICE_PROCESSOR_NAME) return;
  await track.setAudioContext(voice.sharedAudioContext());
  await track.setProcessor(voice.createVoiceProcessor());
}

export type ShareParticipant = Pick<LocalParticipant, 'isScreenShareEnabled' | 'setScreenShareEnabled'>;

/** Publishes the screen, with its audio (the system's included), at the given capture settings. */
export async function publishScreenShare(local: ShareParticipant, share: ShareSettings): Promise<void> {
  await local.setScreenShareEnabled(
    true,
    {
      audio: share.audio,
      systemAudio: 'include',
      resolution: { width: share.width, height: share.height, frameRate: share.fps },
      contentHint: 'detail',
    },
    { screenShareEncoding: { maxBitrate: share.bitrate, maxFramerate: share.fps }, simulcast: false },
  );
}

/** Stops the own screen share when it runs, else starts it with the room's share settings. */
export async function toggleScreenShare(local: ShareParticipant, share: ShareSettings): Promise<void> {
  if (local.isScreenShareEnabled) await local.setScreenShareEnabled(false);
  else await publishScreenShare(local, share);
}
