import { describe, expect, it } from 'vitest';
import type { DecodedMessage } from '../../social/dmMessages';
import { dayText, withDayLines } from './dmLog';

const at = (id: string, ...date: [number, number, number, number?]) =>
  ({ id, from: 'a', to: 'b', ts: new Date(date[0], date[1], date[2], date[3] ?? 12).getTime(), read: true, text: id }) as DecodedMessage;

const days = (messages: DecodedMessage[]) => withDayLines(messages).flatMap((e) => ('day' in e ? [e.day] : []));

describe('day lines of a conversation', () => {
  it.each([
    ['31 December and 1 January', [at('a', 2025, 11, 31, 23), at('b', 2026, 0, 1, 0)], 2],
    ['1 January a year apart', [at('a', 2025, 0, 1), at('b', 2026, 0, 1)], 2],
    ['one day, morning and night', [at('a', 2026, 2, 4, 0), at('b', 2026, 2, 4, 23)], 1],
    ['three days', [at('a', 2026, 2, 4), at('b', 2026, 2, 4), at('c', 2026, 2, 5), at('d', 2026, 2, 7)], 3],
    ['no messages', [], 0],
  ])('%s', (_, messages, count) => expect(days(messages)).toHaveLength(count));

  it('puts the line before the first message of each date and shows day and month without the year', () => {
    const entries = withDayLines([at('a', 2025, 0, 1), at('b', 2026, 0, 1), at('c', 2026, 0, 1)]);
    expect(entries.map((e) => ('day' in e ? 'day' : e.message.id))).toEqual(['day', 'a', 'day', 'b', 'c']);
    const line = entries[0] as { day: string };
    expect(line.day).toBe(dayText(at('a', 2025, 0, 1).ts));
    expect(line.day).not.toMatch(/2025/);
    expect(new Set(entries.flatMap((e) => ('key' in e ? [e.key] : []))).size).toBe(2);
  });
});
