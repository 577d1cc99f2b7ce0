import type { Page } from 'playwright-core';
import { en } from '../../../web/src/i18n/en.ts';
import { tr } from '../../../web/src/i18n/tr.ts';
import { launchBrowser } from './browser.ts';
import { remotePeaks } from './hearing.ts';

export type Texts = typeof tr;
type Browser = Awaited<ReturnType<typeof launchBrowser>>;

export const WAIT = { timeout: 120_000 };

export interface ChromiumPerson {
  name: string;
  t: Texts;
  page: Page;
  browser: Browser;
  /** The loudest sample of each other person's audio over `ms`. */
  peaks: (ms: number) => Promise<number[]>;
}

/**
 * A new person in a browser of their own, at the interface `web` on the welcome screen, who picks
 * their language and goes on as a guest named `name`; the caller disposes of the browser.
 */
export async function chromiumGuest(web: string, name: string, lang: 'en' | 'tr'): Promise<ChromiumPerson> {
  const browser = await launchBrowser();
  await browser.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: web });
  const page = await browser.newPage();
  // Every step may be slow on a busy machine; a real failure still shows.
  page.setDefaultTimeout(WAIT.timeout);
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(web);
  await page.locator('.shell[data-view="welcome"]').waitFor(WAIT);
  const t = lang === 'en' ? en : tr;
  await page.locator('.welcome-lang button', { hasText: lang.toUpperCase() }).click();
  await page.getByRole('button', { name: t.continueGuest }).click();
  await page.locator('.shell[data-view="home"]').waitFor(WAIT);
  await page.getByLabel(t.guestName).fill(name);
  return { name, t, page, browser, peaks: (ms) => page.evaluate(remotePeaks(ms)) };
}
