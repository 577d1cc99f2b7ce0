import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before } from 'node:test';
import type { Page } from 'playwright-core';
import { en } from '../../../web/src/i18n/en.ts';
import { tr } from '../../../web/src/i18n/tr.ts';
import { launchBrowser } from './browser.ts';
import { startDevserver, type Devserver } from './devserver.ts';
import { ARTIFACTS } from './paths.ts';

// What the journeys share: the devserver serving the built interface, a browser of its own for
// each person, the welcome screen in their language, and screenshots of the steps.

export type Texts = typeof tr;
export type Lang = 'en' | 'tr';
type Browser = Awaited<ReturnType<typeof launchBrowser>>;

export const WAIT = { timeout: 60_000 };
export const TEXTS: Record<Lang, Texts> = { en, tr };
/** The locale of each person's browser: the webview's, by which dates and times are written. */
const LOCALES: Record<Lang, string> = { en: 'en-US', tr: 'tr-TR' };

export interface Person {
  name: string;
  lang: Lang;
  t: Texts;
  page: Page;
}

export interface Journey {
  dev: Devserver;
  /** A new person in a browser (a profile) of their own, on the welcome screen in their language. */
  arrive(name: string, lang: Lang): Promise<Person>;
  /** Closes that person's browser. */
  leave(who: Person): Promise<void>;
  /** A screenshot of the person's window at a step, named by the journey, the step, the person and the language. */
  shot(who: Person, step: string): Promise<void>;
}

/** The journey's devserver and browsers, started before its tests and closed after them. */
export function useJourney(prefix: string): Journey {
  const browsers = new Map<Page, Browser>();
  const shots = join(ARTIFACTS, 'journeys');
  const journey = {
    async arrive(name: string, lang: Lang): Promise<Person> {
      const browser = await launchBrowser([], [], LOCALES[lang]);
      await browser.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: journey.dev.web });
      const page = await browser.newPage();
      browsers.set(page, browser);
      await page.setViewportSize({ width: 1440, height: 900 });
      await page.goto(journey.dev.web);
      await page.locator('.shell[data-view="welcome"]').waitFor(WAIT);
      await page.locator('.welcome-lang button', { hasText: lang.toUpperCase() }).click();
      return { name, lang, t: TEXTS[lang], page };
    },
    async leave(who: Person): Promise<void> {
      await browsers.get(who.page)?.dispose();
      browsers.delete(who.page);
    },
    shot: (who: Person, step: string) =>
      who.page.screenshot({ path: join(shots, `${prefix}-${step}-${who.name}-${who.lang}-chromium.png`) }).then(() => undefined),
  } as Journey;
  before(async () => {
    mkdirSync(shots, { recursive: true });
    journey.dev = await startDevserver();
  });
  after(async () => {
    for (const b of browsers.values()) await b.dispose();
    await journey.dev?.stop();
  });
  return journey;
}

/** Waits until the person is in a room, its invite code on screen and the connecting overlay gone. */
export async function inRoom(who: Person): Promise<void> {
  await who.page.locator('.shell[data-view="room"] .invite-code').waitFor(WAIT);
  await who.page.locator('.connecting-overlay').waitFor({ state: 'detached', ...WAIT });
}

/** Waits until the room's head counts `count` people, e.g. "2 / 6". */
export const roomCounts = (who: Person, count: string) =>
  who.page.waitForFunction((want) => document.querySelector('.room-head .badge.ic')?.textContent?.startsWith(want), count, WAIT);

/** Leaves the room by the control bar's leave button, back to the lobby. */
export async function leaveRoom(who: Person): Promise<void> {
  await who.page.locator('.controls .btn.danger').click();
  await who.page.locator('.shell[data-view="home"]').waitFor(WAIT);
}

/**
 * Resolves once a toast with `text` shows. Armed before the step that brings the toast, it sees
 * the DOM change itself, so a toast that lives under two seconds is not missed on a starved machine.
 */
export function toastShows(who: Person, text: string): Promise<void> {
  const seen = who.page.evaluate(`new Promise((done) => {
    const shown = () => Array.from(document.querySelectorAll('.toast')).some((e) => e.textContent.includes(${JSON.stringify(text)}));
    if (shown()) return done();
    const watch = new MutationObserver(() => shown() && (watch.disconnect(), done()));
    watch.observe(document.body, { childList: true, subtree: true, characterData: true });
  })`);
  let timer: NodeJS.Timeout | undefined;
  const late = new Promise<never>((_, fail) => {
    timer = setTimeout(() => fail(new Error(`${who.name} saw no toast "${text}"`)), WAIT.timeout);
  });
  const shown = Promise.race([seen.then(() => undefined), late]).finally(() => clearTimeout(timer));
  // A step that fails before the toast is awaited reports its own error, not this one.
  shown.catch(() => undefined);
  return shown;
}
