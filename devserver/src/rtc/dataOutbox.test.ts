import { describe, expect, it } from 'vitest';
import { DataOutbox, type OutboxChannel } from './dataOutbox.ts';

/** A channel that holds what it is given until the test lets it send. */
function fakeChannel() {
  const sent: string[] = [];
  const channel = {
    readyState: 'open',
    bufferedAmount: 0,
    send(bytes: Buffer) {
      sent.push(bytes.toString());
      channel.bufferedAmount += bytes.length;
    },
  } satisfies OutboxChannel;
  return { channel, sent };
}

const LIMITS = { inFlightMessages: 2, inFlightBytes: 100, queuedBytesPerSender: 10 };
const msg = (text: string) => Buffer.from(text);

describe('a data outbox', () => {
  it('hands the channel a few messages at a time, in order, and the next ones once it has sent them', () => {
    const { channel, sent } = fakeChannel();
    const outbox = new DataOutbox(channel, LIMITS);
    for (const m of ['a', 'b', 'c', 'd', 'e']) expect(outbox.push(msg(m), 'ann')).toBe('queued');
    expect(sent).toEqual(['a', 'b']);
    channel.bufferedAmount = 0;
    outbox.drained();
    expect(sent).toEqual(['a', 'b', 'c', 'd']);
  });

  it('waits while the channel holds more bytes than its window', () => {
    const { channel, sent } = fakeChannel();
    const outbox = new DataOutbox(channel, { ...LIMITS, inFlightMessages: 10, queuedBytesPerSender: 1000 });
    outbox.push(Buffer.alloc(100), 'ann');
    outbox.push(msg('next'), 'ann');
    expect(sent).toHaveLength(1);
  });

  it("drops a sender's messages over its share, and still takes everyone else's", () => {
    const { channel, sent } = fakeChannel();
    const outbox = new DataOutbox(channel, LIMITS);
    // Two in flight; then ten bytes may wait, the eleventh may not.
    expect(['1', '2', '34567', '89012', 'x'].map((m) => outbox.push(msg(m), 'flood'))).toEqual(['queued', 'queued', 'queued', 'queued', 'over share']);
    expect(outbox.push(msg('hello'), 'ben')).toBe('queued');
    channel.bufferedAmount = 0;
    outbox.drained();
    // What left the outbox frees the sender's share again.
    expect(outbox.push(msg('y'), 'flood')).toBe('queued');
    for (let i = 0; i < 3; i++) {
      channel.bufferedAmount = 0;
      outbox.drained();
    }
    expect(sent).toEqual(['1', '2', '34567', '89012', 'hello', 'y']);
  });

  it('drops a message the channel refuses and goes on with the next', () => {
    const { channel, sent } = fakeChannel();
    const outbox = new DataOutbox(channel, LIMITS);
    const send = channel.send;
    channel.send = (bytes: Buffer) => {
      if (bytes.length > 3) throw new Error('max-message-size exceeded');
      send(bytes);
    };
    expect(outbox.push(msg('too long'), 'ann')).toBe('queued');
    outbox.push(msg('ok'), 'ann');
    expect(sent).toEqual(['ok']);
  });

  it('takes nothing for a channel that is not open', () => {
    const { channel, sent } = fakeChannel();
    channel.readyState = 'closed';
    const outbox = new DataOutbox(channel, LIMITS);
    expect(outbox.push(msg('a'), 'ann')).toBe('not open');
    expect(outbox.open).toBe(false);
    expect(sent).toEqual([]);
  });
});
