import { en } from './en';
import type { TextKey, TextTable } from './textTable';
import { tr } from './tr';

export type { TextKey, TextTable } from './textTable';

/** The table of a language; any value but "tr" reads English, so every key always has a text. */
export function textsFor(lang: unknown): TextTable {
  return lang === 'tr' ? tr : en;
}

/** The text of a key that was kept as data (a room error); a key the table lacks shows as itself. */
export function textOrKey(t: TextTable, key: string): string {
  return Object.prototype.hasOwnProperty.call(t, key) ? t[key as TextKey] : key;
}
