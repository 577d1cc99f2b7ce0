import type { DecodedMessage } from '../../social/dmMessages';

/** One entry of the conversation log: a day line or a message. */
export type LogEntry = { day: string; key: string } | { message: DecodedMessage };

/** The calendar date in the webview's time zone; the day text leaves the year out, this does not. */
const dateOf = (ts: number): string => {
  const d = new Date(ts);
  return `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`;
};

/** The day of the month and the full month name, in the webview's locale. */
export const dayText = (ts: number): string => new Date(ts).toLocaleDateString(undefined, { day: 'numeric', month: 'long' });

/** Hour and minute, two digits each, in the webview's locale. */
export const timeText = (ts: number): string => new Date(ts).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });

/**
 * The messages in order, a day line before the first one and before each one on another date
 * than the message before it; one year apart on the same day and month is another date.
 */
export function withDayLines(messages: readonly DecodedMessage[]): LogEntry[] {
  const entries: LogEntry[] = [];
  let last: string | null = null;
  for (const message of messages) {
    const date = dateOf(message.ts);
    if (date !== last) entries.push({ day: dayText(message.ts), key: `day-${date}-${message.id}` });
    last = date;
    entries.push({ message });
  }
  return entries;
}
