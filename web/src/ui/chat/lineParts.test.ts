import { describe, expect, it } from 'vitest';
import type { ChatMessage } from '../../room/chat/messages';
import { LineParts } from './lineParts';

const line = (id: string): ChatMessage => ({ id, key: `bo:${id}`, name: 'bo', text: id, ts: 0, own: false, system: false });
const lines = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => line(`l${from + i}`));
const shape = (parts: ReturnType<LineParts['split']>) => parts.map((p) => [p.key, p.lines[0]!.id, p.lines.length]);

describe('the parts of the chat log', () => {
  it('keep their lines while lines come at the end, go at the front and come in front', () => {
    const parts = new LineParts();
    expect(shape(parts.split(lines(0, 120)))).toEqual([['p0', 'l0', 50], ['p1', 'l50', 50], ['p2', 'l100', 20]]);
    // A new line joins the last part; the oldest going shortens only the first.
    expect(shape(parts.split(lines(1, 121)))).toEqual([['p0', 'l1', 49], ['p1', 'l50', 50], ['p2', 'l100', 21]]);
    // The stored history in front: parts of their own, before the first.
    const history = Array.from({ length: 60 }, (_, i) => line(`h${i}`));
    const split = parts.split([...history, ...lines(1, 121)]);
    expect(shape(split)).toEqual([['p-2', 'h0', 10], ['p-1', 'h10', 50], ['p0', 'l1', 49], ['p1', 'l50', 50], ['p2', 'l100', 21]]);
    expect(split.flatMap((p) => p.lines.map((m) => m.id))).toEqual([...history.map((m) => m.id), ...lines(1, 121).map((m) => m.id)]);
  });

  it('keeps every line once and in order, with unique keys, when a line comes between others', () => {
    const parts = new LineParts();
    parts.split(lines(0, 3));
    const split = parts.split([line('l0'), line('x'), line('l1'), line('l2')]);
    expect(split.flatMap((p) => p.lines.map((m) => m.id))).toEqual(['l0', 'x', 'l1', 'l2']);
    expect(new Set(split.map((p) => p.key)).size).toBe(split.length);
  });
});
