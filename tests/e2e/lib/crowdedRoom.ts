import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { chromiumGuest, WAIT, type ChromiumPerson } from './chromiumGuest.ts';
import { untilPasses } from './patience.ts';
import { untilInPage, type Evaluates } from './rooms.ts';
import { SAID } from './said.ts';
import { WEB_DIST } from './paths.ts';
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
        // A row of a list that scrolls is clicked once scrolled to; in the box \`scrolls\` names, only
        // that box is scrolled (a box that clips is scrolled by scrollIntoView too, as no one can).
        if (scrolls === true) el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
        else if (scrolls) {
          const box = el.closest(scrolls);
          const b = rect(box);
          const e = rect(el);
          const k = zoomOf(box);
          if (e.top < b.top) box.scrollTop -= (b.top - e.top) / k;
          else if (e.bottom > b.bottom) box.scrollTop += (e.bottom - b.bottom) / k;
        }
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
    /** The centre of the first match whose text or tooltip is \`text\`, with whether a click there reaches it. */
    target(selector, text) {
      const el = [...document.querySelectorAll(selector)].find((e) => text === null || e.textContent.trim() === text || e.getAttribute('title') === text);
      if (!el) return null;
      el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      const r = rect(el);
      const x = (r.left + r.right) / 2;
      const y = (r.top + r.bottom) / 2;
      const hit = document.elementFromPoint(x, y);
      return { x, y, clear: !!hit && el.contains(hit), hit: hit && name(hit) };
    },
    /**
     * The control bar as one row: every item on the same line, nothing past its end, and the leave
     * button wholly in the window with nothing over any part of it.
     */
    bar() {
      const out = [];
      const bar = document.querySelector('.controls');
      const items = [...bar.children].filter((el) => rect(el).width > 0 && !el.classList.contains('menu'));
      const rowEnd = Math.min(...items.map((el) => rect(el).bottom));
      for (const el of items) if (rect(el).top >= rowEnd) out.push(name(el) + ' ' + round(rect(el)) + ' is on a second row of the control bar');
      const box = rect(bar);
      for (const el of items) if (rect(el).right > box.right + 1) out.push(name(el) + ' ' + round(rect(el)) + ' reaches past the control bar ' + round(box));
      const leave = bar.querySelector(':scope > .btn.danger');
      const r = rect(leave);
      // The middle of each edge, just inside (the rounded corners take no clicks), and the centre.
      for (const [fx, fy] of [[0.5, 0], [1, 0.5], [0.5, 1], [0, 0.5], [0.5, 0.5]]) {
        const x = r.left + 3 + fx * (r.width - 6);
        const y = r.top + 3 + fy * (r.height - 6);
        const hit = x < innerWidth && y < innerHeight ? document.elementFromPoint(x, y) : null;
        if (!hit || !leave.contains(hit)) out.push('the leave button ' + round(r) + ' at ' + Math.round(x) + ',' + Math.round(y) + ' is under ' + (hit ? name(hit) : 'nothing (outside the window)'));
      }
      return out;
    },
    /**
     * Each name in the statistics table drawn narrower than \`least\` window pixels (or than itself,
     * when it is shorter), and each tag beside it that is cut where no ellipsis is drawn.
     */
    names(least) {
      const out = [];
      for (const nm of document.querySelectorAll('.stats td.name .nm')) {
        const r = rect(nm);
        const whole = nm.scrollWidth * (r.width / (nm.offsetWidth || 1));
        if (r.width < Math.min(least, whole) - 0.5) out.push(name(nm) + ' is ' + Math.round(r.width) + ' px wide of its ' + Math.round(whole));
      }
      for (const tag of document.querySelectorAll('.stats td.name > div > :not(.av):not(.nm)')) {
        if (tag.scrollWidth <= tag.clientWidth) continue;
        const s = getComputedStyle(tag);
        const ellipsis = s.textOverflow === 'ellipsis' && s.whiteSpace === 'nowrap' && s.overflowX === 'hidden' && !/flex|grid/.test(s.display);
        if (!ellipsis) out.push(name(tag) + ' is cut (' + tag.clientWidth + ' of ' + tag.scrollWidth + ' px) with no ellipsis drawn');
      }
      return out;
    },
    /** How many one-line messages the chat log has room for, in the page's own pixels. */
    logLines() {
      const log = document.querySelector('.log');
      const s = getComputedStyle(log);
      const line = parseFloat(getComputedStyle(log.querySelector('.msg')).lineHeight);
      const gap = parseFloat(s.rowGap) || 0;
      const inner = log.clientHeight - parseFloat(s.paddingTop) - parseFloat(s.paddingBottom);
      return Math.floor((inner + gap) / (line + gap) + 0.01);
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
  /**
   * Matches whose centre a click does not reach (scrolled to first, for rows of a scrolling list;
   * by the box of the selector `scrolls` alone, when it is one).
   */
  blocked(selector: string, scrolls?: boolean | string): Promise<string[]>;
  /** Matches not wholly inside the window, or inside the element `within`. */
  outside(selector: string, within?: string): Promise<string[]>;
  /** Elements in the flow that reach past the sides of their box (inside `within`, or anywhere). */
  wider(within?: string): Promise<string[]>;
  count(selector: string): Promise<number>;
  centre(selector: string): Promise<{ x: number; y: number } | null>;
  /** The first match whose text or tooltip is `text` (any match without it), scrolled to. */
  target(selector: string, text?: string): Promise<{ x: number; y: number; clear: boolean } | null>;
  /** The control bar off its one row, or the leave button covered or outside the window. */
  bar(): Promise<string[]>;
  /** Names of the statistics table narrower than `least` window pixels, tags cut without an ellipsis. */
  names(least: number): Promise<string[]>;
  /** How many one-line messages the chat log has room for. */
  logLines(): Promise<number>;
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
    target: (selector, text) => call('target', selector, text ?? null),
    bar: () => call('bar'),
    names: (least) => call('names', least),
    logLines: () => call('logLines'),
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

/** Clicks the first match whose text or tooltip is `text` once a click there reaches it. */
export async function press(page: Evaluates, hands: Hands, selector: string, text?: string): Promise<void> {
  const layout = layoutOf(page);
  const at = await untilPasses(`${selector} ${text ?? ''} clear to click`, () => layout.target(selector, text), (v) => !!v?.clear);
  await hands.click(at!.x, at!.y);
}

/** The narrowest a name in the statistics table may be drawn, in window pixels. */
export const LEAST_NAME_PX = 64;
/** The one-line messages the chat log keeps room for: four in a window 820 pixels high or more, three below. */
export const logLinesFor = (height: number) => (height >= 820 ? 4 : 3);

/**
 * Everything wrong with the full room as the page shows it now (the window already at `size`):
 * the owner's five rows and the share on screen, each control where a click reaches it, nothing
 * wider than its box, the picture layer filling the main column, the control bar one row with the
 * leave button wholly clear, the names readable, the chat log with room for its lines, and each
 * panel, menu and the emoji picker, opened by a click, inside the window (the effects panel inside
 * the content area) with nothing wider than it, its opener's caret turned and, for the picker,
 * each tab and each emoji of each tab where a click reaches it. `shot` is called with the picker open.
 */
export async function fullRoomFaults(page: Evaluates, hands: Hands, { width, height }: { width: number; height: number }, shot?: () => Promise<unknown>): Promise<string[]> {
  const size = `${width}×${height}`;
  const layout = layoutOf(page);
  const faults: string[] = [];
  const note = (list: string[], where = size) => faults.push(...list.map((f) => `${where}: ${f}`));
  assert.equal(await layout.count('.stats tbody tr'), 5, `${size}: the owner sees everyone's row`);
  assert.equal(await layout.count('.share-tile'), 1, `${size}: the share is on the stage`);
  for (const { selector, scrolls } of CLICKABLE) note(await layout.blocked(selector, scrolls));
  note(await layout.wider());
  // The light theme shows no picture.
  if (!(await page.evaluate<boolean>(`document.documentElement.dataset.theme === 'light'`))) {
    note((await layout.outside('.main', '.main > .hero-bg')).map((f) => `the picture layer does not cover the main column: ${f}`));
    const picture = await page.evaluate<string>(`getComputedStyle(document.querySelector('.main > .hero-bg')).backgroundImage`);
    if (!/url\(.*field-\d/.test(picture)) note([`the main column shows no picture (${picture})`]);
  }
  note(await layout.bar());
  note(await layout.names(LEAST_NAME_PX));
  const lines = await layout.logLines();
  if (lines < logLinesFor(height)) note([`the chat log has room for ${lines} lines, not ${logLinesFor(height)}`]);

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

  const emoji = '.chat .emoji-anchor > button';
  const blocked = await layout.blocked(emoji);
  if (blocked.length) note([`cannot open the emoji picker: ${blocked.join('; ')}`]);
  else {
    await press(page, hands, emoji);
    await present('.emoji-picker', true, `${size}: the emoji picker opens`);
    await shot?.();
    note([...(await layout.outside('.emoji-picker')), ...(await layout.wider('.emoji-picker'))], `${size}, the emoji picker open`);
    const tabs = await layout.count('.emoji-tabs button');
    assert.ok(tabs >= 5, `${size}: the picker has its tabs (${tabs})`);
    for (let i = 1; i <= tabs; i++) {
      const tab = `.emoji-tabs button:nth-child(${i})`;
      const hidden = await layout.blocked(tab);
      if (hidden.length) {
        note(hidden, `${size}, the emoji picker open`);
        continue;
      }
      const at = (await layout.centre(tab))!;
      await hands.click(at.x, at.y);
      await present(`${tab}.on`, true, `${size}: emoji tab ${i} shown`);
      const cut = await layout.blocked('.emoji-grid button', '.emoji-grid');
      if (cut.length) note([`${cut.length} of ${await layout.count('.emoji-grid button')} emoji of tab ${i} out of reach, first ${cut[0]}`], `${size}, the emoji picker open`);
    }
    await hands.escape();
    await present('.emoji-picker', false, `${size}: the emoji picker closes`);
  }
  return faults;
}

/**
 * A person's own settings in the full room, each set by a click as they would: the owner mutes the
 * first joiner and blocks their chat (the tags beside the name), then turns push-to-talk on;
 * `turkish` then switches the interface to Turkish and the light theme. The room and its people
 * stay.
 */
export async function ownSettings(page: Evaluates, hands: Hands, turkish: boolean): Promise<void> {
  const present = (expression: string, what: string) => untilInPage(what, page, new Function(`return !!(${expression})`) as () => boolean, (v) => v);
  if (!turkish) {
    const t = SAID.en;
    const row = `[...document.querySelectorAll('.stats tbody tr')].find((r) => r.querySelector('.nm').textContent.startsWith(${JSON.stringify(JOINERS[0].split(' ')[0])}))`;
    for (const [item, tags] of [[t.muteUser, 1], [t.chatOffUser, 2]] as const) {
      await page.evaluate(`${row}.querySelector('td.actions button').classList.add('crowd-target')`);
      await press(page, hands, '.crowd-target');
      await press(page, hands, '.menu.ctx button', item);
      await present(`${row}.querySelectorAll('.badge.mod').length === ${tags}`, `${item} applied`);
    }
    await press(page, hands, '.controls .btn.compact', t.pttOff);
    await present(`document.querySelector('.controls .kbd')`, 'push-to-talk on');
    return;
  }
  const tr = SAID.tr;
  await press(page, hands, '.topbar .lang button', 'TR');
  await present(`document.querySelector('.controls > .btn.danger').textContent.trim() === ${JSON.stringify(tr.leave)}`, 'the room in Turkish');
  // The page's language is the interface's: Turkish upper case then dots its capitals.
  await present(`document.documentElement.lang === 'tr'`, 'the page in Turkish');
  await press(page, hands, '.topbar-right .icon-only', tr.settings);
  await press(page, hands, '.modal.settings [role="radio"]', tr.themeLight);
  await present(`document.documentElement.dataset.theme === 'light'`, 'the light theme');
  await hands.escape();
  await present(`!document.querySelector('.modal.settings')`, 'the settings dialog closed');
}

/** The least contrast of text and icons with what is drawn behind them. */
export const LEAST_CONTRAST = 3;

/**
 * Page-side: given a screenshot of the window (a PNG, base64) taken while the glyphs of `selectors`
 * were drawn transparent, the least contrast of each match's own colour with the pixels drawn
 * behind it (its 2nd percentile, so that a stray pixel of an edge does not decide).
 */
const CONTRASTS = `async (shot, boxes) => {
  const image = new Image();
  image.src = 'data:image/png;base64,' + shot;
  await image.decode();
  const canvas = document.createElement('canvas');
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  const c = canvas.getContext('2d');
  c.drawImage(image, 0, 0);
  const lum = (r, g, b) => {
    const f = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
  };
  return boxes.map(({ what, color, r }) => {
    const fg = lum(...color);
    const x = Math.round(r.left) + 1, y = Math.round(r.top) + 1;
    const w = Math.max(1, Math.round(r.width) - 2), h = Math.max(1, Math.round(r.height) - 2);
    const px = c.getImageData(x, y, w, h).data;
    const ratios = [];
    for (let i = 0; i < px.length; i += 4) {
      const bg = lum(px[i], px[i + 1], px[i + 2]);
      ratios.push((Math.max(fg, bg) + 0.05) / (Math.min(fg, bg) + 0.05));
    }
    ratios.sort((a, b) => a - b);
    return { what, contrast: ratios[Math.floor(ratios.length * 0.02)] };
  });
}`;

/**
 * The contrast of each match of `selectors` (text and icons in their own colour) with what the page
 * draws behind it now, measured on the screen: `screenshot` takes the window as a PNG while the
 * matches' glyphs are transparent.
 */
export async function contrasts(page: Evaluates, selectors: readonly string[], screenshot: () => Promise<Buffer>): Promise<Array<{ what: string; contrast: number }>> {
  const boxes = await page.evaluate<Array<{ what: string; color: number[]; r: object }>>(`(() => {
    ${WINDOW_RECT}
    const out = [];
    for (const sel of ${JSON.stringify(selectors)}) {
      for (const el of document.querySelectorAll(sel)) {
        const color = getComputedStyle(el).color.match(/[\\d.]+/g).slice(0, 3).map(Number);
        const label = el.getAttribute('title') || el.textContent.trim();
        out.push({ what: sel + (label ? ' "' + label + '"' : ''), color, r: windowRect(el) });
      }
    }
    // At rest: a focus ring round a button is no backing of its icon.
    document.activeElement?.blur?.();
    const style = document.createElement('style');
    style.id = 'crowd-glyphs';
    // At once: a colour that eased out over a transition would still be drawn in part.
    style.textContent = ${JSON.stringify(selectors.join(', '))} + ' { color: transparent !important; transition: none !important; }';
    document.head.append(style);
    return out;
  })()`);
  await page.evaluate('new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true))))');
  const shot = await screenshot();
  await page.evaluate(`document.getElementById('crowd-glyphs').remove()`);
  return page.evaluate(`(${CONTRASTS})(${JSON.stringify(shot.toString('base64'))}, ${JSON.stringify(boxes)})`);
}

/** What the room head shows in its own colours: title, rename and settings buttons, badges; and the warn tone. */
const READ_GLYPHS = ['.room-head h1', '.room-head > .icon-only', '.room-head .badge', '.stats .v.warn'] as const;

/**
 * The contrast of the room head and the warn tone, measured on the screen in the light theme (which
 * the Turkish pass of `ownSettings` left on) and then, in the dark theme, over each background
 * picture of the built interface put in place as the rotation would; `seen` holds every value and
 * `low` each one under 3:1. `screenshot` takes the window as a PNG, `keep` saves a picture of each state.
 */
export async function headContrasts(page: Evaluates, hands: Hands, screenshot: () => Promise<Buffer>, keep: (where: string) => Promise<unknown>): Promise<{ seen: Record<string, Record<string, number>>; low: string[] }> {
  const tr = SAID.tr;
  const low: string[] = [];
  const seen: Record<string, Record<string, number>> = {};
  const measure = async (where: string) => {
    const found = await contrasts(page, READ_GLYPHS, screenshot);
    seen[where] = Object.fromEntries(found.map((s) => [s.what, Number(s.contrast.toFixed(2))]));
    assert.ok(found.some((s) => s.what.includes(tr.persistentRoom)) && found.some((s) => s.what.includes(tr.mutedByAdmin)), `${where}: the head's badges and the warn tone are shown`);
    return found.filter((s) => !(s.contrast >= LEAST_CONTRAST)).map((s) => `${where}: ${s.what} ${s.contrast.toFixed(2)}:1`);
  };
  const present = (expression: string, what: string) => untilInPage(what, page, new Function(`return !!(${expression})`) as () => boolean, (v) => v);
  low.push(...(await measure('light')));
  await keep('light');
  await press(page, hands, '.topbar-right .icon-only', tr.settings);
  await press(page, hands, '.modal.settings [role="radio"]', tr.themeDark);
  await present(`document.documentElement.dataset.theme !== 'light'`, 'the dark theme');
  await hands.escape();
  await present(`!document.querySelector('.modal.settings')`, 'the settings dialog closed');
  const shown = await page.evaluate<string>(`getComputedStyle(document.documentElement).getPropertyValue('--hero-url')`);
  const pictures = readdirSync(join(WEB_DIST, 'assets')).filter((f) => /^field-\d-[\w-]+\.webp$/.test(f));
  assert.equal(pictures.length, 3, 'the three pictures');
  for (const file of pictures) {
    // Where the page finds the picture shown now, with this one's name.
    const url = /url\(["']?([^"')]+)/.exec(shown)![1]!.replace(/field-\d-[\w-]+\.webp/, file);
    const show = () => page.evaluate(`(async () => {
      document.documentElement.style.setProperty('--hero-url', 'url("${url}")');
      const img = new Image();
      img.src = ${JSON.stringify(url)};
      await img.decode();
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      return true;
    })()`);
    // The minute's turn of the rotation may come in between: then the picture is measured again.
    const still = () => page.evaluate<boolean>(`getComputedStyle(document.querySelector('.main > .hero-bg')).backgroundImage.includes(${JSON.stringify(file)}) && !document.documentElement.classList.contains('hero-fade')`);
    await show();
    let found = await measure(file);
    if (!(await still())) {
      await show();
      found = await measure(file);
    }
    low.push(...found);
    await keep(file.slice(0, 7));
  }
  return { seen, low };
}
