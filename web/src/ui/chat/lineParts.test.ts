import { describe, expect, it } from 'vitest';
import type { ChatMessage } from '../../room/chat/messages';
import { LineParts } from './lineParts';

const line = (id: string): ChatMessage => ({ id, key: `bo:${id}`, name: 'bo', text: id, ts: 0, own: false, system: false });
const lines = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => line(`l${from + i}`));
const shape = (parts: ReturnType<LineParts['split']>) => parts.map((p) => [p.key, p.lines[0]!.id, p.lines.length]);

describe('the parts of the chat log', () => {
  it('keep their lines while lines come at the end, go at the front and come in front', () => {
    const parts = new LineParts();
    const log = lines(0, 24);
    const first = parts.split(log);
    expect(shape(first)).toEqual([['p0', 'l0', 10], ['p1', 'l10', 10], ['p2', 'l20', 4]]);
    // A new line joins the last part; the oldest going shortens only the first. The part between
    // is handed back as it was.
    const next = parts.split([...log.slice(1), line('l24')]);
    expect(shape(next)).toEqual([['p0', 'l1', 9], ['p1', 'l10', 10], ['p2', 'l20', 5]]);
    expect(next[1]!.lines).toBe(first[1]!.lines);
    expect(next[0]!.lines).not.toBe(first[0]!.lines);
    // The stored history in front: parts of their own, before the first.
    const history = Array.from({ length: 12 }, (_, i) => line(`h${i}`));
    const split = parts.split([...history, ...lines(1, 25)]);
    expect(shape(split)).toEqual([['p-2', 'h0', 2], ['p-1', 'h2', 10], ['p0', 'l1', 9], ['p1', 'l10', 10], ['p2', 'l20', 5]]);
    expect(split.flatMap((p) => p.lines.map((m) => m.id))).toEqual([...history.map((m) => m.id), ...lines(1, 25).map((m) => m.id)]);
  });

  it('hands a part back anew when one of its messages is replaced', () => {
    const parts = new LineParts();
    const log = lines(0, 15);
    const before = parts.split(log);
    const progressed = { ...log[12]!, progress: 0.5 };
    const after = parts.split([...log.slice(0, 12), progressed, ...log.slice(13)]);
    expect(after[0]!.lines).toBe(before[0]!.lines);
    expect(after[1]!.lines).toContain(progressed);
  });

  it('keeps every line once and in order, with unique keys, when a line comes between others', () => {
    const parts = new LineParts();
    parts.split(lines(0, 3));
    const split = parts.split([line('l0'), line('x'), line('l1'), line('l2')]);
    expect(split.flatMap((p) => p.lines.map((m) => m.id))).toEqual(['l0', 'x', 'l1', 'l2']);
    expect(new Set(split.map((p) => p.key)).size).toBe(split.length);
  });
});
