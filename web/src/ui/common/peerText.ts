import { createElement, Fragment, type ReactNode } from 'react';

// Text that peers and the service choose: shown isolated for bidi (so that it cannot reorder what
// stands around it), cut to a length a screen can hold, and, where it names a thing (a file, a
// ban entry, a code), with its invisible controls made visible.

/** The longest a person's name is shown (names are typed with at most 24 characters). */
export const NAME_SHOWN = 64;
/** The longest a room's title or an effect's label is shown (titles are typed with at most 40). */
export const TITLE_SHOWN = 100;
/** The longest a message of the day is shown (it is typed with at most 200 characters). */
export const MOTD_SHOWN = 500;
/** The longest a file name, a ban entry or a room code is shown (a saved file name has at most 120). */
export const IDENTIFIER_SHOWN = 120;

// Bidi embeddings, overrides, isolates and marks; zero-width spaces, joiners and the byte-order mark.
const CONTROLS = /[\u061C\u200B-\u200F\u202A-\u202E\u2060-\u2069\uFEFF]/gu;

/** The text's first `max` characters (whole code points), with "…" when it was longer. */
export function shortText(text: string, max: number): string {
  if (text.length <= max) return text;
  const points = Array.from(text.slice(0, max * 2));
  return points.length <= max && text.length <= max * 2 ? text : `${points.slice(0, max).join('')}…`;
}

/** A name of a thing: every bidi and zero-width control shows as its code, e.g. "[U+202E]". */
export function shownIdentifier(text: string, max = IDENTIFIER_SHOWN): string {
  const visible = text.replace(CONTROLS, (c) => `[U+${c.codePointAt(0)!.toString(16).toUpperCase().padStart(4, '0')}]`);
  return shortText(visible, max);
}

/**
 * A peer's text put into a plain sentence of ours (a toast, a greeting): cut, and without its bidi
 * and zero-width controls, so that it cannot reorder the rest of the sentence.
 */
export function inSentence(text: string, max = NAME_SHOWN): string {
  return shortText(text.replace(CONTROLS, ''), max);
}

/** A text of ours with the value of `{key}` put in as an isolated piece (the text itself stays as `fill` makes it). */
export function withIsolated(template: string, key: string, value: string): ReactNode {
  const at = template.indexOf(`{${key}}`);
  if (at < 0) return template;
  return createElement(Fragment, null, template.slice(0, at), createElement('bdi', null, value), template.slice(at + key.length + 2));
}
