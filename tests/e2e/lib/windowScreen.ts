import { evaluateAcrossNavigation, type PageSession } from './cdp.ts';
import { PATIENCE_MS, until } from './patience.ts';
import { WINDOW_RECT } from './windowRect.ts';

// A person's hands on the desktop window's page: clicks, typing and keys as input events at the
// place the element is drawn, never calls into the interface's logic.

/** Script that finds the first element matching `selector` whose text holds `text`. */
const find = (selector: string, text?: string) =>
  `[...document.querySelectorAll(${JSON.stringify(selector)})].find((el) => ${text === undefined ? 'true' : `el.textContent.includes(${JSON.stringify(text)})`})`;

/**
 * The visual centre of an element, or null when it is not there: the window's engine gives
 * rectangles without CSS zoom (the interface's and the home screen's fitting zoom), so its
 * rectangle is scaled by the zoom of the element and its ancestors there. `clear` says whether a
 * click there reaches it (nothing drawn over it).
 */
export const centreOf = (page: PageSession, selector: string, text?: string) =>
  page.evaluate<{ x: number; y: number; zoom: number; clear: boolean } | null>(`(() => {
    const el = ${find(selector, text)};
    if (!el) return null;
    el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    ${WINDOW_RECT}
    const zoom = zoomOf(el);
    const r = windowRect(el);
    const x = r.left + r.width / 2;
    const y = r.top + r.height / 2;
    // The engine looks up points where they are drawn, zoom included.
    const hit = document.elementFromPoint(x, y);
    return { x, y, zoom, clear: !!hit && el.contains(hit) };
  })()`);

/** Resolves once `expression` is truthy in the page; its value. */
export function shows<T = unknown>(page: PageSession, expression: string, what: string, timeoutMs = PATIENCE_MS): Promise<T> {
  return until(`the window shows ${what}`, () => evaluateAcrossNavigation<T>(page, expression), timeoutMs);
}

/** Resolves once `expression` is truthy in the loaded page, its fonts and pictures in, and two frames painted since. */
export async function drawn(page: PageSession, expression: string, what = expression): Promise<void> {
  await shows(page, `(${expression}) && document.readyState === 'complete' && document.fonts.status === 'loaded' && [...document.images].every((i) => i.complete)`, what);
  await page.evaluate('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true))))');
}

/** Waits until the element is there with nothing over it, then clicks its centre with the mouse. */
export async function clickOn(page: PageSession, selector: string, text?: string): Promise<void> {
  const what = `${selector}${text === undefined ? '' : ` "${text}"`}`;
  const at = await until(`the window shows ${what} clear to click`, async () => {
    const found = await centreOf(page, selector, text);
    return found?.clear && found;
  });
  for (const type of ['mousePressed', 'mouseReleased']) {
    await page.send('Input.dispatchMouseEvent', { type, x: at.x, y: at.y, button: 'left', buttons: type === 'mousePressed' ? 1 : 0, clickCount: 1 });
  }
}

/** Clicks a field and types into it as the keyboard would. */
export async function typeInto(page: PageSession, selector: string, text: string): Promise<void> {
  await clickOn(page, selector);
  await page.send('Input.insertText', { text });
}

const KEYS: Record<string, { code: string; keyCode: number; text?: string }> = {
  Enter: { code: 'Enter', keyCode: 13, text: '\r' },
  F9: { code: 'F9', keyCode: 120 },
  Escape: { code: 'Escape', keyCode: 27 },
  Tab: { code: 'Tab', keyCode: 9 },
  ArrowRight: { code: 'ArrowRight', keyCode: 39 },
  ' ': { code: 'Space', keyCode: 32, text: ' ' },
};

/** Presses and releases a key in the focused page. */
export async function pressKey(page: PageSession, key: keyof typeof KEYS): Promise<void> {
  const { code, keyCode, text } = KEYS[key]!;
  const common = { key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode };
  await page.send('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', ...common, ...(text ? { text } : {}) });
  await page.send('Input.dispatchKeyEvent', { type: 'keyUp', ...common });
}
