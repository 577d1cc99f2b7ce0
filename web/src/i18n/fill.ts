export type Placeholder = 'c' | 'd' | 'e' | 'm' | 'n' | 'r' | 'v';
export type PlaceholderValues = Partial<Record<Placeholder, unknown>>;

/**
 * Puts each value where its placeholder first occurs. The places are found in the text alone,
 * so an inserted value is never searched again and none of its characters is special.
 */
export function fill(text: string, values: PlaceholderValues): string {
  const spots: { start: number; end: number; value: string }[] = [];
  for (const [letter, value] of Object.entries(values)) {
    const token = `{${letter}}`;
    const start = text.indexOf(token);
    if (start >= 0) spots.push({ start, end: start + token.length, value: asText(value) });
  }
  spots.sort((a, b) => a.start - b.start);
  let out = '';
  let from = 0;
  for (const { start, end, value } of spots) {
    out += text.slice(from, start) + value;
    from = end;
  }
  return out + text.slice(from);
}

function asText(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}
