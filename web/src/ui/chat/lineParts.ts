import type { ChatMessage } from '../../room/chat/messages';

/**
 * Lines per part of the log. Few: the last two parts are always laid out and drawn, and a part in
 * view is drawn whole, so what a new line costs follows the lines per part.
 */
export const PART_LINES = 10;

export interface LogPart {
  /** Stays the same while the part's lines stay, whatever comes after or goes before them. */
  key: string;
  /** The same array from one split to the next while the part's lines are the same messages. */
  lines: readonly ChatMessage[];
}

/**
 * Splits the log into parts of at most `PART_LINES` lines that keep their lines as the log grows:
 * each line gets a number when it first shows (counting on after the newest for appended lines,
 * back from the oldest for lines put in front), and a part holds the lines of one run of numbers.
 * A new line then changes only the last part, and the oldest line going only the first; a part
 * whose lines did not change is handed back as it was, so its view can tell by identity alone.
 */
export class LineParts {
  private numbers = new Map<string, number>();
  private lowest = 0;
  private highest = -1;
  private last = new Map<string, LogPart>();

  split(messages: readonly ChatMessage[]): LogPart[] {
    const { numbers } = this;
    let firstKnown = -1;
    for (let i = 0; i < messages.length; i++) {
      if (numbers.has(messages[i]!.key)) {
        firstKnown = i;
        break;
      }
    }
    // Lines in front of the first one already numbered came in front of it.
    for (let i = firstKnown - 1; i >= 0; i--) numbers.set(messages[i]!.key, --this.lowest);
    for (let i = Math.max(firstKnown, 0); i < messages.length; i++) {
      const key = messages[i]!.key;
      if (!numbers.has(key)) numbers.set(key, ++this.highest);
    }
    // Numbers of lines that went are forgotten now and then, not on every split.
    if (numbers.size > 2 * messages.length + PART_LINES) {
      const kept = new Map<string, number>();
      for (const m of messages) kept.set(m.key, numbers.get(m.key)!);
      this.numbers = kept;
    }

    const parts: LogPart[] = [];
    const next = new Map<string, LogPart>();
    let i = 0;
    while (i < messages.length) {
      const group = Math.floor(this.numbers.get(messages[i]!.key)! / PART_LINES);
      let end = i + 1;
      while (end < messages.length && Math.floor(this.numbers.get(messages[end]!.key)! / PART_LINES) === group) end++;
      // A line put between numbered ones starts a part of its own; keys stay unique.
      const key = next.has(`p${group}`) ? `p${group}:${messages[i]!.key}` : `p${group}`;
      const before = this.last.get(key);
      const same = before !== undefined && before.lines.length === end - i && before.lines.every((m, j) => m === messages[i + j]);
      const part = same ? before : { key, lines: messages.slice(i, end) };
      next.set(key, part);
      parts.push(part);
      i = end;
    }
    this.last = next;
    return parts;
  }
}
