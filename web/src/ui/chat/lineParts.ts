import type { ChatMessage } from '../../room/chat/messages';

/** Lines per part of the log. */
export const PART_LINES = 50;

export interface LogPart {
  /** Stays the same while the part's lines stay, whatever comes after or goes before them. */
  key: string;
  lines: ChatMessage[];
}

/**
 * Splits the log into parts of at most `PART_LINES` lines that keep their lines as the log grows:
 * each line gets a number when it first shows (counting on after the newest for appended lines,
 * back from the oldest for lines put in front), and a part holds the lines of one run of numbers.
 * A new line then changes only the last part, and the oldest line going only the first.
 */
export class LineParts {
  private numbers = new Map<string, number>();
  private lowest = 0;
  private highest = -1;

  split(messages: readonly ChatMessage[]): LogPart[] {
    const numbers = new Map<string, number>();
    const firstKnown = messages.findIndex((m) => this.numbers.has(m.key));
    // Lines in front of the first one already numbered came in front of it.
    for (let i = firstKnown - 1; i >= 0; i--) numbers.set(messages[i]!.key, --this.lowest);
    for (let i = Math.max(firstKnown, 0); i < messages.length; i++) {
      const key = messages[i]!.key;
      numbers.set(key, this.numbers.get(key) ?? ++this.highest);
    }
    this.numbers = numbers;

    const parts: LogPart[] = [];
    const used = new Set<string>();
    let group: number | null = null;
    for (const m of messages) {
      const next = Math.floor(numbers.get(m.key)! / PART_LINES);
      if (next === group) {
        parts.at(-1)!.lines.push(m);
        continue;
      }
      group = next;
      // A line put between numbered ones starts a part of its own; keys stay unique.
      const key = used.has(`p${next}`) ? `p${next}:${m.key}` : `p${next}`;
      used.add(key);
      parts.push({ key, lines: [m] });
    }
    return parts;
  }
}
