import { fill } from './fill';
import type { TextTable } from './texts';

const PREVIEW_UNITS = 80;

/** A message as a toast previews it: its first 80 UTF-16 units and "…" when it is longer. */
export function previewMessage(text: string): string {
  if (text.length <= PREVIEW_UNITS) return text;
  let cut = text.slice(0, PREVIEW_UNITS);
  // Half of a surrogate pair would show as a broken character.
  if (/[\uD800-\uDBFF]$/.test(cut)) cut = cut.slice(0, -1);
  return `${cut}…`;
}

/** The toast for an incoming direct message: sender's name, then the previewed text. */
export function dmFromText(t: TextTable, name: string, message: string): string {
  return fill(t.dmFrom, { n: name, m: previewMessage(message) });
}
