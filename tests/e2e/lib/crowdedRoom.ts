import assert from 'node:assert/strict';
import { chromiumGuest, WAIT, type ChromiumPerson } from './chromiumGuest.ts';
import { untilInPage, type Evaluates } from './rooms.ts';
import { WINDOW_RECT } from './windowRect.ts';

// A full room as people fill it: the owner sees five people, a screen on the stage and everyone's
// statistics, at the window sizes people use. The layout checks run in the page of either engine
// (Chromium, the desktop window's) and measure where things are drawn, as a pointer finds them.

/** The smallest window, the desktop window's default, a full-HD screen. */
export const CROWD_SIZES = [
  { width: 960, height: 640 },
  { width: 1280, height: 820 },
  { width: 1920, height: 1080 },
] as const;

/**
 * The four who join the owner; long names as people type them (the service keeps 32 characters),
 * one sharing a screen.
 */
export const JOINERS = ['Bartholomew Fitzgerald-Kowalczyk', 'Çağlayan Şükrüoğlu', 'Mei', 'Oluwaseun Adebayo-Okonkwo'] as const;
export const SHARER = JOINERS[1];

/** Opens "Harvest night" from the owner's home screen; the room's invite code once it is open. */
export async function openRoom(owner: ChromiumPerson): Promise<string> {
  await owner.page.getByPlaceholder(owner.t.roomNamePlaceholder).fill('Harvest night');
  await owner.page.locator('form.action-card button[type="submit"]', { hasText: owner.t.openRoom }).click();
  await owner.page.locator('.shell[data-view="room"] .invite-code').waitFor(WAIT);
  await owner.page.locator('.connecting-overlay').waitFor({ state: 'detached', ...WAIT });
  return (await owner.page.locator('.invite-code').innerText()).trim();
}

/**
 * Joins the room `code` as `name` from the home screen's join card, microphone off (the owner's
 * own microphone is what the room is about; four more would only load the machine).
 */
export async function joinQuietly(web: string, name: string, code: string): Promise<ChromiumPerson> {
  const who = await chromiumGuest(web, name, 'en');
  const page = who.page;
  await page.locator('.mic-toggle').click();
  await page.locator('.mic-toggle .check:not(.on)').waitFor(WAIT);
  await page.getByPlaceholder(who.t.codePlaceholder).fill(code);
  await page.locator('form.action-card button[type="submit"]', { hasText: who.t.joinChannel }).click();
  await page.locator('.shell[data-view="room"] .invite-code').waitFor(WAIT);
  await page.locator('.connecting-overlay').waitFor({ state: 'detached', ...WAIT });
  return who;
}

/** Brings the four joiners into the room `code`, one after another, and starts the share. */
export async function fillRoom(web: string, code: string): Promise<ChromiumPerson[]> {
  const joined: ChromiumPerson[] = [];
  for (const name of JOINERS) joined.push(await joinQuietly(web, name, code));
  const sharer = joined[JOINERS.indexOf(SHARER)]!;
  await sharer.page.getByTitle(sharer.t.shareScreen).click();
  await sharer.page.getByTitle(sharer.t.shareStop).waitFor(WAIT);
  return joined;
}

// The page's side, written as text: the page gets no helpers of the test's compiler. Rectangles
// are in window pixels in both engines (the window's engine reports them without the zoom).
const HELPERS = `(() => {
  if (window.__crowd) return true;
  ${WINDOW_RECT}
  const rect = windowRect;
  const name = (el) => {
    const cls = typeof el.className === 'string' && el.className ? '.' + el.className.trim().split(/\\s+/).join('.') : '';
    const label = el.getAttribute('title') || el.getAttribute('placeholder') || (el.textContent || '').trim().slice(0, 30);
    return el.tagName.toLowerCase() + cls + (label ? ' "' + label + '"' : '');
  };
  const round = (r) => '[' + [r.left, r.top, r.right, r.bottom].map((v) => Math.round(v)).join(', ') + ']';
  // A box of its own: display contents has none, its children belong to the next one up.
  const boxParent = (el) => {
    let p = el.parentElement;
    while (p && getComputedStyle(p).display === 'contents') p = p.parentElement;
    return p;
  };
  // Boxes that scroll sideways on purpose: the main navigation's tabs.
  const SIDEWAYS = ['topnav'];
  window.__crowd = {
    /** Each match whose centre a pointer reaches: not covered, inside the window. */
    blocked(selector, scrolls) {
      const out = [];
      for (const el of document.querySelectorAll(selector)) {
        // A row of a list that scrolls is clicked once scrolled to.
        if (scrolls) el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
        const r = rect(el);
        if (r.width === 0 && r.height === 0) {
          out.push(name(el) + ' is not drawn');
          continue;
        }
        const x = (r.left + r.right) / 2;
        const y = (r.top + r.bottom) / 2;
        const hit = x >= 0 && y >= 0 && x < innerWidth && y < innerHeight ? document.elementFromPoint(x, y) : null;
        if (!hit || !el.contains(hit)) out.push(name(el) + ' at ' + Math.round(x) + ',' + Math.round(y) + ' is under ' + (hit ? name(hit) : 'nothing (outside the window)'));
      }
      return out;
    },
    count(selector) { return document.querySelectorAll(selector).length; },
    /** Each match that is not wholly inside the window (or inside the box of \`within\`). */
    outside(selector, within) {
      const out = [];
      const box = within ? rect(document.querySelector(within)) : { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
      for (const el of document.querySelectorAll(selector)) {
        const r = rect(el);
        if (r.left < box.left - 1 || r.top < box.top - 1 || r.right > box.right + 1 || r.bottom > box.bottom + 1) {
          out.push(name(el) + ' ' + round(r) + ' leaves ' + (within || 'the window') + ' ' + round(box));
        }
      }
      return out;
    },
    /** The centre of the first match, in window pixels. */
    centre(selector) {
      const el = document.querySelector(selector);
      if (!el) return null;
      const r = rect(el);
      return { x: (r.left + r.right) / 2, y: (r.top + r.bottom) / 2 };
    },
    /** Every drawn element in the flow that reaches past the sides of the box it sits in. */
    wider(within) {
      const out = [];
      for (const el of document.querySelectorAll(within ? within + ' *' : 'body *')) {
        if (el.closest('svg') && el.tagName.toLowerCase() !== 'svg') continue;
        const style = getComputedStyle(el);
        if (style.position === 'fixed' || style.position === 'absolute' || style.display === 'contents' || style.visibility === 'hidden') continue;
        const r = rect(el);
        if (r.width === 0 || r.height === 0) continue;
        const p = boxParent(el);
        if (!p || p === document.body || p === document.documentElement) continue;
        if (SIDEWAYS.some((c) => p.classList.contains(c))) continue;
        const pr = rect(p);
        if (r.left < pr.left - 1 || r.right > pr.right + 1) out.push(name(el) + ' ' + round(r) + ' is wider than ' + name(p) + ' ' + round(pr));
      }
      return out;
    },
  };
  return true;
})()`;

/** The page's layout checks; each returns what it found wrong, described. */
export interface Layout {
  /** Matches whose centre a click does not reach (scrolled to first, for rows of a scrolling list). */
  blocked(selector: string, scrolls?: boolean): Promise<string[]>;
  /** Matches not wholly inside the window, or inside the element `within`. */
  outside(selector: string, within?: string): Promise<string[]>;
  /** Elements in the flow that reach past the sides of their box (inside `within`, or anywhere). */
  wider(within?: string): Promise<string[]>;
  count(selector: string): Promise<number>;
  centre(selector: string): Promise<{ x: number; y: number } | null>;
}

export function layoutOf(page: Evaluates): Layout {
  const call = async <T>(fn: string, ...args: unknown[]): Promise<T> => {
    await page.evaluate<boolean>(HELPERS);
    return page.evaluate<T>(`window.__crowd.${fn}(${args.map((a) => JSON.stringify(a)).join(', ')})`);
  };
  return {
    blocked: (selector, scrolls) => call('blocked', selector, scrolls ?? false),
    outside: (selector, within) => call('outside', selector, within ?? null),
    wider: (within) => call('wider', within ?? null),
    count: (selector) => call('count', selector),
    centre: (selector) => call('centre', selector),
  };
}

/**
 * What a person clicks in the full room: the control bar and the chat's input row where they are,
 * each statistics row's actions once its row is scrolled to (the table may scroll in its card).
 */
export const CLICKABLE = [
  { selector: '.controls button', scrolls: false },
  { selector: '.chat form input:not([type])', scrolls: false },
  { selector: '.chat form .send', scrolls: false },
  { selector: '.stats td.actions button', scrolls: true },
];

/**
 * Waits until the interface has taken the window's size: the window is that wide and high, the
 * zoom is the one a window of that size gets (the screen's ratio to 1920, at least 1; 1.8 at
 * most; the window's ratio to 1280 by 860, at least 0.7), written with three decimals, and a
 * frame has been drawn since. Returns the zoom.
 */
export async function settledAt(page: Evaluates, size: { width: number; height: number }): Promise<number> {
  const read = () => {
    const s = Math.max((screen.width || 1920) / 1920, 1);
    const w = Math.min(innerWidth / 1280, innerHeight / 860);
    return {
      size: [innerWidth, innerHeight],
      // Compared as a number: the window's engine gives back "1.000" as "1".
      zoom: Number(getComputedStyle(document.documentElement).getPropertyValue('--ui-zoom')).toFixed(3),
      want: Math.min(s, 1.8, Math.max(w, 0.7)).toFixed(3),
    };
  };
  const got = await untilInPage(`the interface at ${size.width}×${size.height}`, page, read, (v) => v.size[0] === size.width && v.size[1] === size.height && v.zoom === v.want, WAIT.timeout);
  await page.evaluate('new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true))))');
  return Number(got.zoom);
}

/** A person's hands on the page: a click where something is drawn, the Escape key. */
export interface Hands {
  click(x: number, y: number): Promise<void>;
  escape(): Promise<void>;
}

/**
 * Everything wrong with the full room as the page shows it now (the window already at `size`):
 * the owner's five rows and the share on screen, each control where a click reaches it, nothing
 * wider than its box, the picture layer filling the main column, and each panel and menu, opened
 * by a click, inside the window (the effects panel inside the content area) with nothing wider
 * than it and its opener's caret turned.
 */
export async function fullRoomFaults(page: Evaluates, hands: Hands, size: string): Promise<string[]> {
  const layout = layoutOf(page);
  const faults: string[] = [];
  const note = (list: string[], where = size) => faults.push(...list.map((f) => `${where}: ${f}`));
  assert.equal(await layout.count('.stats tbody tr'), 5, `${size}: the owner sees everyone's row`);
  assert.equal(await layout.count('.share-tile'), 1, `${size}: the share is on the stage`);
  for (const { selector, scrolls } of CLICKABLE) note(await layout.blocked(selector, scrolls));
  note(await layout.wider());
  note((await layout.outside('.main', '.main > .hero-bg')).map((f) => `the picture layer does not cover the main column: ${f}`));
  const picture = await page.evaluate<string>(`getComputedStyle(document.querySelector('.main > .hero-bg')).backgroundImage`);
  if (!/url\(.*field-\d/.test(picture)) note([`the main column shows no picture (${picture})`]);

  const present = (selector: string, want: boolean, what: string) =>
    untilInPage(what, page, new Function(`return document.querySelectorAll(${JSON.stringify(selector)}).length`) as () => number, (n) => (n > 0) === want);
  // A caret's turn runs 0.12 s; it is read once it has settled at half a circle.
  const turned = (selector: string) =>
    untilInPage(
      selector, page, new Function(`const m = /^matrix\\(([-\\d.e]+)/.exec(getComputedStyle(document.querySelector(${JSON.stringify(selector)})).transform); return m ? Number(m[1]) : 1;`) as () => number, (a) => Math.abs(a + 1) < 1e-6,
    ).then(() => true, () => false);
  const openers: Array<[opener: string, shown: string, options: { within?: string; caret?: string }]> = [
    ['.effects > .btn', '.effects-panel', { within: '.main', caret: '.caret-ic' }],
    ['.controls .ctl-split:nth-of-type(1) .caret', '.controls .menu.up', { caret: '.icon' }],
    ['.controls .ctl-split:nth-of-type(2) .caret', '.controls .menu.up', { caret: '.icon' }],
    ['.stats tbody tr:last-child td.actions button', '.menu.ctx', {}],
    ['.stats tbody tr:nth-child(2) td.actions button', '.menu.ctx', {}],
    ['.user-chip', '.menu.ctx', { caret: '.chip-caret' }],
  ];
  for (const [opener, shown, { within, caret }] of openers) {
    const blocked = await layout.blocked(opener, true);
    if (blocked.length) {
      note([`cannot open ${shown}: ${blocked.join('; ')}`]);
      continue;
    }
    const at = (await layout.centre(opener))!;
    await hands.click(at.x, at.y);
    await present(shown, true, `${size}: ${shown} opens`);
    note([...(await layout.outside(shown, within)), ...(await layout.wider(shown))], `${size}, ${shown} open`);
    if (caret && !(await turned(`${opener} ${caret}`))) note([`the caret of ${opener} did not turn while ${shown} was open`]);
    await hands.escape();
    // The device menus stay open on Escape; a click on the room's title closes any menu.
    if (await layout.count(shown)) {
      const title = (await layout.centre('.room-head h1'))!;
      await hands.click(title.x, title.y);
    }
    await present(shown, false, `${size}: ${shown} closes`);
  }
  return faults;
}