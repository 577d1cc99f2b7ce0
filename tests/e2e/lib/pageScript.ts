import type { Page } from 'playwright-core';

/**
 * Runs `fn(arg)` in every document the page loads from now on, before the page's own scripts.
 * The test runner's compiler names the functions it finds by a helper the page lacks: the
 * script brings a stand-in for it.
 */
export function addPageScript<A>(page: Page, fn: (arg: A) => void, arg: A): Promise<void> {
  return page.addInitScript({ content: `(() => { const __name = (f) => f; (${fn.toString()})(${JSON.stringify(arg)}); })();` }).then(() => undefined);
}
