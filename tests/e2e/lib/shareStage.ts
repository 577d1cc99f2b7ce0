import type { Evaluates } from './rooms.ts';
import { WINDOW_RECT } from './windowRect.ts';

// The share stage as a person sees it: its tiles as large as the room's body lets them be, side by
// side with a narrow gap, each name chip on its own tile. Measured in the page of either engine
// (Chromium, the desktop window's), in window pixels.

/** One tile as the page drew it: its box, the box of its name chip, in window pixels. */
interface Drawn {
  left: number;
  top: number;
  right: number;
  bottom: number;
}
interface StageMeasure {
  zoom: number;
  /** The window's height in the page's own pixels. */
  windowH: number;
  body: Drawn;
  stage: Drawn;
  chat: Drawn | null;
  tiles: Array<{ tile: Drawn; chip: Drawn | null }>;
}

const MEASURE = `(() => {
  ${WINDOW_RECT}
  const rect = (el) => (el ? windowRect(el) : null);
  const stage = document.querySelector('.room-body > .share-stage');
  if (!stage) return null;
  return {
    zoom: zoomOf(stage),
    windowH: innerHeight,
    body: rect(stage.parentElement),
    stage: rect(stage),
    chat: rect(document.querySelector('.room-body > .chat')),
    tiles: [...stage.querySelectorAll('.share-tile')].map((t) => ({ tile: rect(t), chip: rect(t.querySelector('.share-name')) })),
  };
})()`;

const GAP = 8;
// The room's chat: its head, input row and hint with four lines of log between them, three in a
// window no higher than 700px.
const chatMin = (windowH: number) => (windowH <= 700 ? 238 : 270);
const BODY_GAP = 10;
const CHIP_INSET = 10;

const w = (r: Drawn) => r.right - r.left;
const h = (r: Drawn) => r.bottom - r.top;
const box = (r: Drawn) => `[${[r.left, r.top, r.right, r.bottom].map((v) => Math.round(v)).join(', ')}]`;

/**
 * Everything wrong with the room's share stage now, for `count` shares: the stage no higher than
 * 46% of the room's body and leaving the chat its 270px (238px in a window up to 700px high); one or two columns (two from two shares
 * on), tiles of 16:9 as large as that space allows (each at least 97% of the width the largest
 * such grid would give it), 8px apart, in the middle of the body's width; each name chip inside
 * its tile, 10px from its lower left corner.
 */
export async function stageFaults(page: Evaluates, count: number, where: string): Promise<string[]> {
  const m = await page.evaluate<StageMeasure | null>(MEASURE);
  if (!m) return [`${where}: no share stage in the room's body`];
  const faults: string[] = [];
  const fault = (text: string) => faults.push(`${where}: ${text}`);
  const z = m.zoom;
  if (m.tiles.length !== count) fault(`${m.tiles.length} tiles on the stage, not ${count}`);
  const cols = count > 1 ? 2 : 1;
  const rows = Math.ceil(Math.min(count, 4) / cols);
  const bodyH = h(m.body);
  const chat = chatMin(m.windowH);
  const cap = Math.min(0.46 * bodyH, bodyH - (chat + BODY_GAP) * z);
  const gap = GAP * z;
  const best = Math.min((w(m.body) - gap * (cols - 1)) / cols, ((cap - gap * (rows - 1)) / rows) * (16 / 9));
  if (h(m.stage) > cap + 1) fault(`the stage ${box(m.stage)} is higher than ${Math.round(cap)} px, 46% of the body ${box(m.body)} with the chat's ${chat}px left`);
  if (m.chat && h(m.chat) < chat * z - 1) fault(`the chat ${box(m.chat)} is lower than ${chat}px`);
  m.tiles.forEach(({ tile, chip }, i) => {
    const name = `tile ${i + 1} ${box(tile)}`;
    if (Math.abs(w(tile) / h(tile) - 16 / 9) > 0.03) fault(`${name} is not 16:9 (${(w(tile) / h(tile)).toFixed(3)})`);
    if (w(tile) < 0.97 * best) fault(`${name} is ${Math.round(w(tile))} px wide where the body has room for ${Math.round(best)} px`);
    if (tile.left < m.body.left - 1 || tile.right > m.body.right + 1 || tile.top < m.body.top - 1 || tile.bottom > m.body.bottom + 1) {
      fault(`${name} leaves the body ${box(m.body)}`);
    }
    if (!chip) return fault(`${name} has no name chip`);
    if (chip.left < tile.left - 1 || chip.right > tile.right + 1 || chip.top < tile.top - 1 || chip.bottom > tile.bottom + 1) {
      fault(`the name chip ${box(chip)} of ${name} leaves its tile`);
    }
    const inset = CHIP_INSET * z;
    if (Math.abs(chip.left - tile.left - inset) > 1.5 || Math.abs(tile.bottom - chip.bottom - inset) > 1.5) {
      fault(`the name chip ${box(chip)} of ${name} is not 10px from the tile's lower left corner`);
    }
  });
  // Neighbours in a row, and the rows, lie the stage's gap apart.
  const byRow = new Map<number, Drawn[]>();
  for (const { tile } of m.tiles) {
    const row = [...byRow.keys()].find((top) => Math.abs(top - tile.top) < 2) ?? tile.top;
    byRow.set(row, [...(byRow.get(row) ?? []), tile]);
  }
  const tops = [...byRow.keys()].sort((a, b) => a - b);
  if (tops.length !== rows) fault(`the tiles lie in ${tops.length} rows, not ${rows}`);
  for (const top of tops) {
    const row = byRow.get(top)!.sort((a, b) => a.left - b.left);
    if (row.length > cols) fault(`${row.length} tiles in a row of ${cols} columns`);
    for (let i = 1; i < row.length; i++) {
      const between = row[i]!.left - row[i - 1]!.right;
      if (Math.abs(between - gap) > 1.5) fault(`tiles ${box(row[i - 1]!)} and ${box(row[i]!)} lie ${Math.round(between)} px apart, not 8px`);
    }
  }
  // The tiles lie in the middle of the body's width, in either engine.
  for (const top of tops) {
    const row = byRow.get(top)!;
    const left = Math.min(...row.map((t) => t.left)) - m.body.left;
    const right = m.body.right - Math.max(...row.map((t) => t.right));
    if (Math.abs(left - right) > 2) fault(`a row of tiles lies ${Math.round(left)} px from the body's left and ${Math.round(right)} px from its right`);
  }
  for (let i = 1; i < tops.length; i++) {
    const above = Math.max(...byRow.get(tops[i - 1]!)!.map((t) => t.bottom));
    const between = tops[i]! - above;
    if (Math.abs(between - gap) > 1.5) fault(`the rows of tiles lie ${Math.round(between)} px apart, not 8px`);
  }
  return faults;
}
