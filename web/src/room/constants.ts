/** Data topics of the room; chat and files are sealed, the state is plain. */
export const CHAT_TOPIC = 'tw.chat';
export const FILE_TOPIC = 'tw.file';
export const STATE_TOPIC = 'tw.state';

export const CAPTURE_DEFAULTS = { noiseSuppression: false, echoCancellation: true, autoGainControl: true } as const;
export const SHARE_DEFAULTS = { width: 1920, height: 1080, fps: 30, bitrate: 4_000_000, audio: true } as const;

export const DEFAULT_TITLE = 'Game room';
/** The size limit of a room that is not persistent; a persistent one has none (0). */
export const SMALL_ROOM_MAX = 6;

export const REJOIN = {
  firstWaitMs: 2_000,
  maxWaitMs: 30_000,
  offlineRecheckMs: 1_500,
  giveUpMs: 300_000,
} as const;

export const AUDIO_CONTAINER_ID = 'tw-audio';

/** Local storage keys of the chosen devices and, followed by a client id, of a peer's volume. */
export const MIC_ID_KEY = 'tw.micId';
export const SPEAKER_ID_KEY = 'tw.speakerId';
export const VOLUME_KEY_PREFIX = 'tw.vol.';

export const LEVEL_METER_MS = 80;
export const STATS_MS = 2_000;
/** The own row shows speaking above this local level. */
export const SPEAKING_LEVEL = 0.06;
