import { CHAT_LINES_MAX } from './constants';
import type { ChatMessage } from './messages';

/** Whose a line is: a sender's identity, or null for the own and the system lines. */
export type LineOwner = string | null;

export interface ChatLogHost {
  messages(): readonly ChatMessage[];
  setMessages(messages: ChatMessage[]): void;
  /** Lines that leave the log: their object URLs go. */
  dropped(lines: readonly ChatMessage[]): void;
}

/**
 * The chat lines in order, the newest `CHAT_LINES_MAX` of them, each id naming one line of one
 * owner. A line is changed or removed only by its owner, so a peer who reuses the id of
 * someone else's line can neither replace nor delete it.
 */
export class ChatLog {
  private readonly owners = new Map<string, LineOwner>();
  /** Ids of own lines that are on their way: nobody else may take them meanwhile. */
  private readonly reserved = new Set<string>();

  constructor(private readonly host: ChatLogHost) {}

  taken(id: string): boolean {
    return this.owners.has(id) || this.reserved.has(id);
  }

  reserve(id: string): boolean {
    if (this.taken(id)) return false;
    this.reserved.add(id);
    return true;
  }

  release(id: string): void {
    this.reserved.delete(id);
  }

  /** false, and nothing changes, when the id names another line (or another owner's reservation). */
  append(line: ChatMessage, owner: LineOwner): boolean {
    if (this.owners.has(line.id) || (this.reserved.has(line.id) && owner !== null)) return false;
    this.reserved.delete(line.id);
    this.owners.set(line.id, owner);
    const messages = this.host.messages();
    const cut = Math.max(0, messages.length + 1 - CHAT_LINES_MAX);
    this.forget(messages.slice(0, cut));
    const next = messages.slice(cut);
    next.push(line);
    this.host.setMessages(next);
    return true;
  }

  /** Lines in front of the present ones, each whose id is still free; the oldest go beyond the bound. */
  prepend(lines: ReadonlyArray<{ line: ChatMessage; owner: LineOwner }>): void {
    const front: ChatMessage[] = [];
    for (const { line, owner } of lines) {
      if (this.taken(line.id)) continue;
      this.owners.set(line.id, owner);
      front.push(line);
    }
    if (!front.length) return;
    const all = [...front, ...this.host.messages()];
    const cut = Math.max(0, all.length - CHAT_LINES_MAX);
    this.forget(all.slice(0, cut));
    this.host.setMessages(all.slice(cut));
  }

  find(id: string): ChatMessage | undefined {
    return this.owners.has(id) ? this.host.messages().find((m) => m.id === id) : undefined;
  }

  ownerOf(id: string): LineOwner | undefined {
    return this.owners.get(id);
  }

  /** Changes the line `id` when `owner` holds it; false otherwise. */
  update(id: string, owner: LineOwner, change: (m: ChatMessage) => ChatMessage): boolean {
    if (!this.owners.has(id) || this.owners.get(id) !== owner) return false;
    const messages = this.host.messages();
    const at = messages.findIndex((m) => m.id === id);
    if (at < 0) return false;
    const next = messages.slice();
    next[at] = change(messages[at]!);
    this.host.setMessages(next);
    return true;
  }

  remove(id: string, owner: LineOwner): void {
    if (!this.owners.has(id) || this.owners.get(id) !== owner) return;
    const messages = this.host.messages();
    this.forget(messages.filter((m) => m.id === id));
    this.host.setMessages(messages.filter((m) => m.id !== id));
  }

  /** Empties the log, as each join and leave does. */
  clear(): void {
    this.forget(this.host.messages());
    this.reserved.clear();
    this.host.setMessages([]);
  }

  private forget(lines: readonly ChatMessage[]): void {
    if (!lines.length) return;
    for (const m of lines) this.owners.delete(m.id);
    this.host.dropped(lines);
  }
}
