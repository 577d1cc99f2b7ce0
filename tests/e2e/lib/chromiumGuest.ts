import type { Page } from 'playwright-core';
import { remotePeaks } from './hearing.ts';
import { WAIT, welcomePage, type Lang, type Texts } from './journey.ts';

export { WAIT };

export interface ChromiumPerson {
  name: string;
  t: Texts;
  page: Page;
  browser: Awaited<ReturnType<typeof welcomePage>>['browser'];
  /** The loudest sample of each other person's audio over `ms`. */
  peaks: (ms: number) => Promise<number[]>;
}

/**
 * A new person in a browser of their own, at the interface `web` on the welcome screen, who picks
 * their language and goes on as a guest named `name`; the caller disposes of the browser.
 */
export async function chromiumGuest(web: string, name: string, lang: Lang): Promise<ChromiumPerson> {
  const { browser, page, t } = await welcomePage(web, lang);
  await page.getByRole('button', { name: t.continueGuest }).click();
  await page.locator('.shell[data-view="home"]').waitFor(WAIT);
  await page.getByLabel(t.guestName).fill(name);
  return { name, t, page, browser, peaks: (ms) => page.evaluate(remotePeaks(ms)) };
}
