import assert from 'node:assert/strict';
import { WINDOW_RECT } from './windowRect.ts';

// How the home screen lies in the window, read the same way in both lanes: four cards in two
// columns, the screen's own fit zoom, and the profile card's two buttons wholly inside the window.

export interface HomeLayout {
  columns: number;
  rows: number;
  fit: number;
  actionsInside: boolean;
  lang: string;
  /** The guest tag of the account chip as drawn (upper case applied), null when signed in. */
  guestTag: string | null;
}

export const HOME_LAYOUT = `(() => {
  ${WINDOW_RECT}
  const cards = [...document.querySelectorAll('.home-cards > *')].map((c) => windowRect(c));
  const actions = [...document.querySelectorAll('.profile-card .pc-actions .btn')].map((b) => windowRect(b));
  const W = document.documentElement.clientWidth;
  const H = document.documentElement.clientHeight;
  const tag = document.querySelector('.user-chip .chip-guest');
  return {
    columns: new Set(cards.map((r) => Math.round(r.left))).size,
    rows: new Set(cards.map((r) => Math.round(r.top))).size,
    fit: Number(document.querySelector('.home').style.zoom || 1),
    actionsInside: actions.length === 2 && actions.every((r) => r.top >= 0 && r.bottom <= H && r.right <= W),
    lang: document.documentElement.lang,
    guestTag: tag ? tag.innerText : null,
  };
})()`;

/** Whether the account dialog's submit button lies whole inside the dialog and the window, and uncovered. */
export const REGISTER_SUBMIT = `(() => {
  ${WINDOW_RECT}
  const box = windowRect(document.querySelector('.modal.account-modal'));
  const button = document.querySelector('.modal.account-modal form button[type=submit]');
  const r = windowRect(button);
  const hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  return { inside: r.top >= box.top && r.bottom <= box.bottom && r.bottom <= document.documentElement.clientHeight, onTop: hit === button || button.contains(hit) };
})()`;

/** Two columns and two rows, drawn at (nearly) full size, the actions in view, the page in `lang`. */
export function assertHomeLayout(got: HomeLayout, at: string, lang: 'en' | 'tr', guestTag: string | null): void {
  assert.deepEqual([got.columns, got.rows], [2, 2], `${at}: the cards stand in two columns and two rows`);
  assert.ok(got.fit >= 0.9, `${at}: the screen is drawn at ${got.fit} of its size`);
  assert.ok(got.actionsInside, `${at}: the profile card's buttons lie inside the window`);
  assert.deepEqual([got.lang, got.guestTag], [lang, guestTag], at);
}
