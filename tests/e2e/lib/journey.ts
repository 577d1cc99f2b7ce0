import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, afterEach, before } from 'node:test';
import type { BrowserContext, Page } from 'playwright-core';
import { en } from '../../../web/src/i18n/en.ts';
import { tr } from '../../../web/src/i18n/tr.ts';
import { launchBrowser, launchSharedBrowser } from './browser.ts';
import { hears as hearsOther, hearsNothingFor, remotePeaks } from './hearing.ts';
import { startDevserver, type Devserver, type DevserverOptions } from './devserver.ts';
import { ARTIFACTS } from './paths.ts';
import { PATIENCE_MS } from './patience.ts';
import { SAID } from './said.ts';

// Journeys: the product as people use it, through the screens alone. Each person has a browser
// context of their own (own storage, so own client id and sign-in).

export type Texts = typeof tr;
export type Lang = 'en' | 'tr';
type Browser = Awaited<ReturnType<typeof launchBrowser>>;
type SharedBrowser = Awaited<ReturnType<typeof launchSharedBrowser>>;

export const TEXTS: Record<Lang, Texts> = { en, tr };

// Every step may be slow on two busy cores; a real failure still shows.
export const WAIT = { timeout: PATIENCE_MS };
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
  /** A new person in a browser context of their own, on the welcome screen switched to their language. */
  arrive(name: string, lang: Lang): Promise<Person>;
  /** Closes that person's browser context. */
  leave(who: Person): Promise<void>;
  /** A screenshot of the person's window, named by the journey, the step and the person. */
  shot(who: Person, step: string): Promise<void>;
}

/** A new page of `context` at the interface `web`, on the welcome screen switched to `lang`. */
async function welcomeIn(context: BrowserContext, web: string, lang: Lang): Promise<Page> {
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: web });
  const page = await context.newPage();
  page.setDefaultTimeout(WAIT.timeout);
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(web, WAIT);
  await page.locator('.shell[data-view="welcome"]').waitFor(WAIT);
  await page.locator('.welcome-lang button', { hasText: lang.toUpperCase() }).click();
  await page.locator('.welcome-lang button.on', { hasText: lang.toUpperCase() }).waitFor(WAIT);
  return page;
}

/** A browser of its own at the interface `web`, on the welcome screen switched to `lang`; the caller disposes of it. */
export async function welcomePage(web: string, lang: Lang): Promise<{ browser: Browser; page: Page; t: Texts }> {
  const browser = await launchBrowser([], [], LOCALES[lang]);
  return { browser, page: await welcomeIn(browser, web, lang), t: TEXTS[lang] };
}

/**
 * The devserver (started with `devserver`) and the people of the cases of the calling file, each a
 * context of one browser the file shares; filled in before they run. The people of a case leave
 * after it: on two cores those of the cases before, their pages still running, slowed every later
 * case.
 */
export function useJourney(prefix: string, devserver: DevserverOptions = {}): Journey {
  let shared: SharedBrowser | undefined;
  const people = new Map<Page, BrowserContext>();
  const shots = join(ARTIFACTS, 'journeys');
  const journey: Journey = {
    dev: undefined as unknown as Devserver,
    async arrive(name, lang) {
      const context = await shared!.newContext({ locale: LOCALES[lang] });
      const page = await welcomeIn(context, journey.dev.web, lang);
      people.set(page, context);
      return { name, lang, t: TEXTS[lang], page };
    },
    async leave(who) {
      await people.get(who.page)?.close();
      people.delete(who.page);
    },
    async shot(who, step) {
      await who.page.screenshot({ path: join(shots, `${prefix}-${step}-${who.name}-${who.lang}-chromium.png`) });
    },
  };
  before(async () => {
    mkdirSync(shots, { recursive: true });
    [journey.dev, shared] = await Promise.all([startDevserver(devserver), launchSharedBrowser()]);
  });
  afterEach(async () => {
    for (const context of people.values()) await context.close();
    people.clear();
  });
  after(async () => {
    await shared?.dispose();
    await journey.dev?.stop();
  });
  return journey;
}

export const onHome = (who: Person) => who.page.locator('.shell[data-view="home"]').waitFor(WAIT);
/** Waits until the person is in a room, its invite code on screen and the connecting overlay gone. */
export async function inRoom(who: Person): Promise<void> {
  await who.page.locator('.shell[data-view="room"] .invite-code').waitFor(WAIT);
  await who.page.locator('.connecting-overlay').waitFor({ state: 'detached', ...WAIT });
}
export const chatSays = (who: Person, text: string) => who.page.locator('.chat .log .msg', { hasText: text }).first().waitFor(WAIT);
export const toastSays = (who: Person, text: string) => who.page.locator('.toast', { hasText: text }).waitFor(WAIT);

/** Opens a new room from the home screen and returns the invite code the room prints. */
export async function openRoom(who: Person, title: string): Promise<string> {
  await who.page.getByPlaceholder(who.t.roomNamePlaceholder).fill(title);
  await who.page.locator('form.action-card button[type="submit"]', { hasText: who.t.openRoom }).click();
  await inRoom(who);
  return (await who.page.locator('.invite-code').innerText()).trim();
}

/** Types the code into the home screen's join card and joins; `inRoom` waits for the room. */
export async function joinByCode(who: Person, code: string): Promise<void> {
  await who.page.getByPlaceholder(who.t.codePlaceholder).fill(code);
  await who.page.locator('form.action-card button[type="submit"]', { hasText: who.t.joinChannel }).click();
}

/** Leaves the room by the control bar's leave button, found by its label, back to the lobby. */
export async function leaveRoom(who: Person): Promise<void> {
  await who.page.locator('.controls .btn.danger', { hasText: SAID[who.lang].leave }).click();
  await onHome(who);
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

/** Waits until the room's people badge reads `count` (with the room size, when it has one). */
export const peopleCount = (who: Person, count: string) =>
  who.page.waitForFunction((want) => document.querySelector('.room-head .badge.ic')?.textContent?.trim() === want, `${count} ${who.t.people}`, WAIT);

const measure = (who: Person) => (ms: number) => who.page.evaluate<number[]>(remotePeaks(ms));

/** Waits until the person hears the one other person in the room. */
export const hears = (who: Person) => hearsOther(who.name, measure(who), WAIT.timeout);

/** Waits until the person hears nobody at all through a second and a half. */
export const hearsNobody = (who: Person) => hearsNothingFor(who.name, measure(who), 1500, WAIT.timeout);
