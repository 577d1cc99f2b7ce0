/** Sent as ordinary direct messages; the leading control character keeps them apart from typed text. */
export const shareMarkers = {
  start: '\u0001share:start',
  stop: '\u0001share:stop',
} as const;

export type ShareMarker = 'share-start' | 'share-stop';

/** Only an exact marker counts: a text that merely begins with one is an ordinary message. */
export function markerOf(text: string): ShareMarker | undefined {
  if (text === shareMarkers.start) return 'share-start';
  if (text === shareMarkers.stop) return 'share-stop';
  return undefined;
}

/** A start marker older than this no longer counts: a share that ended without its stop marker. */
export const SHARE_MARKER_FRESH_MS = 14_400_000;

interface MarkedMessage {
  from: string;
  ts: number;
  marker?: ShareMarker;
}

/** Whether the peer's latest marker in the conversation is a start sent less than four hours ago. */
export function isFriendSharing(peerId: string, thread: readonly MarkedMessage[], now = Date.now()): boolean {
  for (let i = thread.length - 1; i >= 0; i -= 1) {
    const m = thread[i]!;
    if (m.marker && m.from === peerId) return m.marker === 'share-start' && now - m.ts < SHARE_MARKER_FRESH_MS;
  }
  return false;
}
