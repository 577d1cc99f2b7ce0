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

export const LEVEL_METER_MS = 80;
export const STATS_MS = 2_000;
/** The own row shows speaking above this local level. */
export const SPEAKING_LEVEL = 0.06;

/** Chat text is trimmed, then cut to this many UTF-16 code units. */
export const CHAT_TEXT_MAX = 1_000;
/** The largest file one may send (25 MiB). */
export const FILE_SEND_MAX = 26_214_400;
/** A received file stream may also carry the sealing and the header. */
export const FILE_RECEIVE_MAX = FILE_SEND_MAX + 4_096;
/** A file stream that sends nothing for this long has stopped: its receipt fails. */
export const FILE_QUIET_MS = 30_000;
/** A file stream not done this long after it began has stopped too (25 MiB at about 45 kB/s). */
export const FILE_RECEIVE_DEADLINE_MS = 600_000;
/**
 * What a receiver holds of files still coming: this many streams of one sender and of all
 * together, and this many bytes of all of them; a stream beyond it is refused.
 */
export const FILE_STREAMS_PER_SENDER = 3;
export const FILE_STREAMS_MAX = 8;
export const FILE_BYTES_IN_FLIGHT_MAX = 104_857_600;
/** At most one effect message per this many milliseconds; the rest are dropped. */
export const EFFECT_GAP_MS = 1_200;
/**
 * What one sender's chat messages may make a receiver do: this many in a burst, then this many a
 * second (more than anybody types); the messages beyond are dropped unopened.
 */
export const PEER_MESSAGE_BURST = 30;
export const PEER_MESSAGES_PER_SECOND = 10;
/**
 * What one sender's broadcast states may make a receiver redraw: a burst, then a steady rate
 * (a state goes out per change of the own microphone, headphones or measured connection, and to
 * each newcomer). A sender beyond it has only its latest state shown, once the budget allows.
 */
export const PEER_STATE_BURST = 10;
export const PEER_STATES_PER_SECOND = 2;
export const DEFAULT_FILE_NAME = 'image.png';
export const DEFAULT_FILE_MIME = 'application/octet-stream';
/** The chat keeps the newest this many lines; older ones go, with their object URLs. */
export const CHAT_LINES_MAX = 2_000;
/** A received time further than this from the time it is checked against is replaced. */
export const TIME_SKEW_MAX_MS = 86_400_000;
