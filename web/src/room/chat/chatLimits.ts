import { CHAT_TEXT_MAX, DEFAULT_FILE_MIME, TIME_SKEW_MAX_MS } from '../constants';

/** A received text is held to the length a sender may send. */
export const receivedText = (text: string): string => text.slice(0, CHAT_TEXT_MAX);

/** A peer's time when it is a finite number within a day of `reference`, else `reference`. */
export function plausibleTime(ts: number, reference: number): number {
  return Number.isFinite(ts) && Math.abs(ts - reference) <= TIME_SKEW_MAX_MS ? ts : reference;
}

/** A stored line may be old, but not before 1970 nor more than a day ahead of `now`. */
export function storedTime(ts: number, now: number): number {
  return Number.isFinite(ts) && ts >= 0 && ts <= now + TIME_SKEW_MAX_MS ? ts : now;
}

// Types a browser only shows or plays; everything else (HTML, XML, SVG, scripts, text) could run
// in the app's origin when its object URL is opened, so it is served as bytes to save.
const VIEWABLE_TYPES: ReadonlySet<string> = new Set([
  'image/png', 'image/jpeg', 'image/gif', 'image/webp', 'image/avif', 'image/bmp',
  'audio/mpeg', 'audio/ogg', 'audio/wav', 'audio/webm', 'audio/aac', 'audio/flac', 'audio/mp4',
  'video/mp4', 'video/webm', 'video/ogg', 'video/quicktime',
]);

/** The type an object URL of a file with `mime` is made with. */
export function objectUrlType(mime: string): string {
  const type = mime.trim().toLowerCase();
  return VIEWABLE_TYPES.has(type) ? type : DEFAULT_FILE_MIME;
}
