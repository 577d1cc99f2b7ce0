// werift's data channels keep every message given to them in a promise of its own, and each of
// those wakes on every step of the transport: a few thousand messages queued at once kept the room
// server's event loop busy for minutes, stalling every session's media, pings and data. So the
// channel is handed a few messages at a time, and what waits for it is bounded for each sender: a
// sender over its share has the rest dropped, a receiver that cannot keep up misses data, and
// nobody else waits for either.

/** What the outbox needs of a data channel. */
export interface OutboxChannel {
  readonly readyState: string;
  readonly bufferedAmount: number;
  send(bytes: Buffer): void;
}

export interface OutboxLimits {
  /** Messages handed to the channel until it has sent them all. */
  inFlightMessages: number;
  /** Bytes handed to the channel and not yet sent, beyond which the outbox waits. */
  inFlightBytes: number;
  /** Bytes of one sender waiting in the outbox, beyond which that sender's messages are dropped. */
  queuedBytesPerSender: number;
}

export const OUTBOX_LIMITS: OutboxLimits = { inFlightMessages: 64, inFlightBytes: 256 * 1024, queuedBytesPerSender: 1024 * 1024 };

/** What became of a message given to the outbox. */
export type Handed = 'queued' | 'not open' | 'over share';

interface Queued {
  bytes: Buffer;
  from: string;
}

/** One receiver's messages on one data channel, handed over as the channel sends them. */
export class DataOutbox {
  private queue: Queued[] = [];
  private readonly queuedBy = new Map<string, number>();
  /** Messages handed over since the channel last had nothing left to send. */
  private inFlight = 0;

  constructor(
    private readonly channel: OutboxChannel,
    private readonly limits: OutboxLimits = OUTBOX_LIMITS,
  ) {}

  get open(): boolean {
    return this.channel.readyState === 'open';
  }

  /** Queues a message of sender `from`, or says why it is dropped. */
  push(bytes: Buffer, from: string): Handed {
    if (!this.open) return 'not open';
    const held = this.queuedBy.get(from) ?? 0;
    if (held + bytes.length > this.limits.queuedBytesPerSender) return 'over share';
    this.queue.push({ bytes, from });
    this.queuedBy.set(from, held + bytes.length);
    this.pump();
    return 'queued';
  }

  /** The channel sent everything it was handed. */
  drained(): void {
    this.inFlight = 0;
    this.pump();
  }

  private pump(): void {
    const { channel, limits } = this;
    while (this.queue.length > 0 && this.inFlight < limits.inFlightMessages && channel.bufferedAmount < limits.inFlightBytes) {
      if (!this.open) {
        this.queue = [];
        this.queuedBy.clear();
        return;
      }
      const { bytes, from } = this.queue.shift()!;
      const left = this.queuedBy.get(from)! - bytes.length;
      if (left > 0) this.queuedBy.set(from, left);
      else this.queuedBy.delete(from);
      this.inFlight++;
      try {
        channel.send(bytes);
      } catch {
        // Larger than the receiver takes: it is dropped, as it would be on the receiver's side.
        this.inFlight--;
      }
    }
  }
}
