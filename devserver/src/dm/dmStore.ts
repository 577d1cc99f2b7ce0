import { randomBytes } from 'node:crypto';

/** A direct message as the client sealed it; the text is never seen here. */
export interface StoredMessage {
  id: string;
  from: string;
  to: string;
  ts: number;
  read: boolean;
  iv: string;
  body: string;
}

// Oldest messages go first once this many are held.
const MAX_MESSAGES = 50_000;

const pairKey = (user: string, peer: string) => `${user}\n${peer}`;

/**
 * Direct messages in memory, with the waiting long polls. Times only go forward: every
 * message's time is later than any `now` handed out before it, so a poll that asks from its
 * last `now` misses nothing.
 */
export class DmStore {
  private readonly messages: StoredMessage[] = [];
  /** Per user and peer: the time up to which the user deleted the conversation. */
  private readonly deletedUpTo = new Map<string, number>();
  private readonly waiters = new Map<string, Set<() => void>>();
  private last = 0;

  constructor(private readonly clock: () => number = Date.now) {}

  /** The current time, never earlier than the last one handed out. */
  now(): number {
    this.last = Math.max(this.clock(), this.last);
    return this.last;
  }

  private nextTs(): number {
    this.last = Math.max(this.clock(), this.last + 1);
    return this.last;
  }

  send(from: string, to: string, iv: string, body: string): StoredMessage {
    const ts = this.nextTs();
    const message = { id: `dm-${ts.toString(36)}-${randomBytes(4).toString('hex')}`, from, to, ts, read: false, iv, body };
    this.messages.push(message);
    if (this.messages.length > MAX_MESSAGES) this.messages.shift();
    for (const user of new Set([from, to])) this.wake(user);
    return message;
  }

  private visibleTo(user: string, m: StoredMessage): boolean {
    const peer = m.from === user ? m.to : m.from;
    if (m.from !== user && m.to !== user) return false;
    return m.ts > (this.deletedUpTo.get(pairKey(user, peer)) ?? -1);
  }

  /** The conversation of `user` with `peer`, oldest first, without what the user deleted. */
  history(user: string, peer: string): StoredMessage[] {
    return this.messages.filter((m) => this.visibleTo(user, m) && (m.from === peer || m.to === peer));
  }

  /** Messages to or from the user later than `since`. */
  since(user: string, since: number): StoredMessage[] {
    return this.messages.filter((m) => m.ts > since && this.visibleTo(user, m));
  }

  unread(user: string): Record<string, number> {
    const counts: Record<string, number> = {};
    for (const m of this.messages) {
      if (m.to === user && m.from !== user && !m.read && this.visibleTo(user, m)) counts[m.from] = (counts[m.from] ?? 0) + 1;
    }
    return counts;
  }

  markRead(user: string, peer: string): void {
    for (const m of this.messages) if (m.to === user && m.from === peer) m.read = true;
  }

  /** Ends the conversation for this user only; the peer keeps it. */
  remove(user: string, peer: string): void {
    this.markRead(user, peer);
    this.deletedUpTo.set(pairKey(user, peer), this.now());
  }

  /**
   * Resolves when a message to or from the user arrives, or after `ms`. A waiting poll does not
   * keep the process alive: a server told to stop ends at once, not when its last poll would.
   */
  wait(user: string, ms: number): Promise<void> {
    return new Promise((done) => {
      const set = this.waiters.get(user) ?? new Set();
      this.waiters.set(user, set);
      const finish = () => {
        clearTimeout(timer);
        set.delete(finish);
        if (!set.size && this.waiters.get(user) === set) this.waiters.delete(user);
        done();
      };
      const timer = setTimeout(finish, ms);
      timer.unref();
      set.add(finish);
    });
  }

  private wake(user: string): void {
    for (const finish of [...(this.waiters.get(user) ?? [])]) finish();
  }
}
