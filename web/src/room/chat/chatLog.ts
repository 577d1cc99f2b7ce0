import { CHAT_LINES_MAX } from '../constants';
import type { ChatMessage } from './messages';

/** Whose a line is: a sender's identity, or null for the own and the system lines. */
export type LineOwner = string | null;

/** A line as it is handed to the log, which gives it its key. */
export type NewLine = Omit<ChatMessage, 'key'>;

export interface ChatLogHost {
  messages(): readonly ChatMessage[];
  setMessages(messages: ChatMessage[]): void;
  /** Lines that leave the log: their object URLs go. */
  dropped(lines: readonly ChatMessage[]): void;
}

/** One line of one owner: two senders may well use the same id, and each keeps its own line. */
export const lineKey = (owner: LineOwner, id: string): string => JSON.stringify([owner, id]);

/**
 * The chat lines in order, the newest `CHAT_LINES_MAX` of them. A line is known by its owner and
 * its id together, and changed or removed only through both: a peer who reuses the id of someone
 * else's line adds a line of its own beside it and can neither replace nor delete the other, live
 * or stored.
 */
export class ChatLog {
  private readonly owners = new Map<string, LineOwner>();

  constructor(private readonly host: ChatLogHost) {}

  has(id: string, owner: LineOwner): boolean {
    return this.owners.has(lineKey(owner, id));
  }

  /** false, and nothing changes, when the owner has a line of this id already. */
  append(line: NewLine, owner: LineOwner): boolean {
    const key = lineKey(owner, line.id);
    if (this.owners.has(key)) return false;
    this.owners.set(key, owner);
    const messages = this.host.messages();
    const cut = Math.max(0, messages.length + 1 - CHAT_LINES_MAX);
    this.forget(messages.slice(0, cut));
    const next = messages.slice(cut);
    next.push({ ...line, key });
    this.host.setMessages(next);
    return true;
  }

  /**
   * Lines in front of the present ones; a line whose owner already shows its id (it came live
   * meanwhile) stays once. The oldest go beyond the bound.
   */
  prepend(lines: ReadonlyArray<{ line: NewLine; owner: LineOwner }>): void {
    const front: ChatMessage[] = [];
    for (const { line, owner } of lines) {
      const key = lineKey(owner, line.id);
      if (this.owners.has(key)) continue;
      this.owners.set(key, owner);
      front.push({ ...line, key });
    }
    if (!front.length) return;
    const all = [...front, ...this.host.messages()];
    const cut = Math.max(0, all.length - CHAT_LINES_MAX);
    this.forget(all.slice(0, cut));
    this.host.setMessages(all.slice(cut));
  }

  /** The line of this key and its owner. */
  byKey(key: string): { line: ChatMessage; owner: LineOwner } | undefined {
    if (!this.owners.has(key)) return undefined;
    const line = this.host.messages().find((m) => m.key === key);
    return line && { line, owner: this.owners.get(key)! };
  }

  /** Changes the owner's line `id`; false when it has none. */
  update(id: string, owner: LineOwner, change: (m: ChatMessage) => NewLine): boolean {
    const key = lineKey(owner, id);
    if (!this.owners.has(key)) return false;
    const messages = this.host.messages();
    const at = messages.findIndex((m) => m.key === key);
    if (at < 0) return false;
    const next = messages.slice();
    next[at] = { ...change(messages[at]!), id, key };
    this.host.setMessages(next);
    return true;
  }

  remove(id: string, owner: LineOwner): void {
    const key = lineKey(owner, id);
    if (!this.owners.has(key)) return;
    const messages = this.host.messages();
    this.forget(messages.filter((m) => m.key === key));
    this.host.setMessages(messages.filter((m) => m.key !== key));
  }

  /** Empties the log, as each join and leave does. */
  clear(): void {
    this.forget(this.host.messages());
    this.host.setMessages([]);
  }

  private forget(lines: readonly ChatMessage[]): void {
    if (!lines.length) return;
    for (const m of lines) this.owners.delete(m.key);
    this.host.dropped(lines);
  }
}
