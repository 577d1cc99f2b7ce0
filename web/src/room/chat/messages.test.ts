import { describe, expect, it } from 'vitest';
import { newMessageId, systemLine } from './messages';

describe('chat line ids and system lines', () => {
  it.each([
    [0.5, /^i$/],
    [0, /^$/],
    [0.987654321, /^[0-9a-z]{6}$/],
  ])('an id is the time in base 36, "-" and at most six random characters (random %s)', (random, tail) => {
    const [time, rest] = newMessageId(1_700_000_000_000, random).split('-');
    expect(parseInt(time!, 36)).toBe(1_700_000_000_000);
    expect(rest).toMatch(tail);
  });

  it('joins subject and event with the separator the chat splits on', () => {
    expect(systemLine('Ada', 'joined', 5)).toMatchObject({ text: 'Ada ·joined', name: '', system: true, own: false, ts: 5 });
    expect(systemLine('📌', 'motd Be kind').text).toBe('📌 ·motd Be kind');
  });
});
