// How the chat writes times and sizes. Times follow the webview's locale, not the interface language.

/** The local time of a message: two-digit hour and minute. */
export function messageTime(ts: number): string {
  return new Date(ts).toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' });
}

const KB = 1_024;
const MB = 1_048_576;

/** Bytes below 1 KB, whole kilobytes below 1 MB, else megabytes with one decimal. */
export function sizeText(bytes: number): string {
  if (bytes < KB) return `${bytes} B`;
  if (bytes < MB) return `${Math.round(bytes / KB)} KB`;
  return `${(bytes / MB).toFixed(1)} MB`;
}
