import assert from 'node:assert/strict';
import { WINDOW_RECT } from './windowRect.ts';

// What every screen must hold, in both engines: its key elements drawn inside the window with
// nothing over them, nothing over the control bar's buttons, and no element wider than the
// window. Rectangles are turned into window pixels the way the interface itself does: the
// browsers' engine reports them with CSS zoom, the window's older engine without.

export interface ScreenKeys {
  /** Selectors of elements that must be drawn inside the window, uncovered at their centre. */
  shows: readonly string[];
  /** Selectors of elements that must be drawn but may lie under others (backgrounds, layers). */
  behind?: readonly string[];
}

/** A page of either lane: Playwright's or the window's debugging session. */
export interface Evaluates {
  evaluate(expression: string): Promise<unknown>;
}

/** Script listing what is wrong with the screen as drawn now; an empty list when nothing is. */
export function screenProblemsScript(keys: ScreenKeys): string {
  return `(() => {
    const keys = ${JSON.stringify({ shows: keys.shows, behind: keys.behind ?? [] })};
    const problems = [];
    ${WINDOW_RECT}
    const rectOf = windowRect;
    const W = document.documentElement.clientWidth;
    const H = document.documentElement.clientHeight;
    const name = (el) => el.tagName.toLowerCase() + (el.className && typeof el.className === 'string' ? '.' + el.className.trim().split(/\\s+/).join('.') : '');
    const drawn = (sel) => {
      const el = document.querySelector(sel);
      if (!el) return void problems.push(sel + ' is missing');
      const r = rectOf(el);
      const style = getComputedStyle(el);
      if (r.width < 1 || r.height < 1) return void problems.push(sel + ' has no size');
      if (style.visibility !== 'visible' || style.display === 'none') return void problems.push(sel + ' is hidden');
      if (r.left + r.width <= 0 || r.top + r.height <= 0 || r.left >= W || r.top >= H) return void problems.push(sel + ' lies outside the window');
      return { el, r };
    };
    const clear = (el, r) => {
      const x = Math.min(Math.max(r.left + r.width / 2, 1), W - 1);
      const y = Math.min(Math.max(r.top + r.height / 2, 1), H - 1);
      const hit = document.elementFromPoint(x, y);
      return hit && (el.contains(hit) || hit.contains(el)) ? null : hit;
    };
    for (const sel of keys.shows) {
      const at = drawn(sel);
      if (!at) continue;
      const over = clear(at.el, at.r);
      if (over) problems.push(name(over) + ' covers ' + sel);
    }
    for (const sel of keys.behind) drawn(sel);
    const bar = document.querySelector('.controls');
    if (bar) {
      for (const button of bar.querySelectorAll('button')) {
        const r = rectOf(button);
        if (r.width < 1 || r.height < 1) continue;
        const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        if (!hit || !bar.contains(hit)) problems.push((hit ? name(hit) : 'nothing') + ' is over the control bar button ' + (button.getAttribute('aria-label') || button.title || button.textContent.trim()));
      }
    }
    for (const el of document.body.querySelectorAll('*')) {
      if (!(el instanceof HTMLElement) || el.offsetWidth === 0) continue;
      const r = rectOf(el);
      if (r.width > W + 1) problems.push(name(el) + ' is ' + Math.round(r.width) + ' px wide in a window of ' + W);
    }
    return problems;
  })()`;
}

/** Asserts the screen holds its key elements, clear of overlaps and inside the window's width. */
export async function assertScreenSound(page: Evaluates, what: string, keys: ScreenKeys): Promise<void> {
  const problems = await page.evaluate(screenProblemsScript(keys));
  assert.deepEqual(problems, [], `${what}: ${JSON.stringify(problems)}`);
}
