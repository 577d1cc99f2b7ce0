// How the chat writes times and sizes. Times follow the webview's locale, not the interface language.

// One formatter for every line: building one per call (as toLocaleTimeString with options does)
// costs a hundred times the formatting itself.
let clock: Intl.DateTimeFormat | null = null;

/** The local time of a message: two-digit hour and minute. */
export function messageTime(ts: number): string {
  clock ??= new Intl.DateTimeFormat([], { hour: '2-digit', minute: '2-digit' });
  return clock.format(ts);
}

const KB = 1_024;
const MB = 1_048_576;

/** Bytes below 1 KB, whole kilobytes below 1 MB, else megabytes with one decimal. */
export function sizeText(bytes: number): string {
  if (bytes < KB) return `${bytes} B`;
  if (bytes < MB) return `${Math.round(bytes / KB)} KB`;
  return `${(bytes / MB).toFixed(1)} MB`;
}
