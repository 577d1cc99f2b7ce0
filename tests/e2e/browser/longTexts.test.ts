import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { createStaticServer } from '../../../devserver/src/staticFiles.ts';
import { en } from '../../../web/src/i18n/en.ts';
import { launchBrowser } from '../lib/browser.ts';
import { openRoom, WAIT } from '../lib/journey.ts';
import { listen } from '../lib/listen.ts';
import { ARTIFACTS, DEV_PORT, WEB_DIST } from '../lib/paths.ts';
import { befriend, keysPublished, signedUpPerson, signInOnPage } from '../lib/people.ts';
import { startRoomHarness, type RoomHarness } from '../lib/rooms.ts';
import { openWithWebModules } from '../lib/webModules.ts';
import { PATIENCE_MS } from '../lib/patience.ts';

// Texts of thousands of characters from the service, which promises no bound on names: the built
// interface in Chromium keeps each in its box. The devserver runs in this process, so that a test
// can give an account a name no sign-up would take.

const SENDER_ENTRY = fileURLToPath(new URL('./pages/dmSender.ts', import.meta.url));
const API = `http://127.0.0.1:${DEV_PORT}`;
// The friends loop refreshes every 20 s; a busy machine gets some more.
const LOOP = { timeout: PATIENCE_MS };

let h: RoomHarness;
let web: ReturnType<typeof createStaticServer>;
let webOrigin: string;
const browsers: Array<Awaited<ReturnType<typeof launchBrowser>>> = [];

/**
 * The elements under `root` that reach out of `root`'s box, and `root`'s own box against the window,
 * measured as soon as `root` shows: a toast may be gone again a moment later.
 */
const outOf = async (page: Page, root: string, text = '') =>
  (await page.waitForFunction(([sel, text]) => {
    const rootElement = document.querySelector(sel);
    if (!rootElement?.textContent?.includes(text)) return null;
    const box = rootElement.getBoundingClientRect();
    const out = Array.from(document.querySelectorAll(`${sel} *`))
      .filter((e) => {
        const r = e.getBoundingClientRect();
        return r.width > 0 && (r.left < box.left - 1 || r.right > box.right + 1);
      })
      .map((e) => e.tagName + '.' + e.className + ' ' + Math.round(e.getBoundingClientRect().width));
    return { out, left: box.left, right: box.right, window: innerWidth };
  }, [root, text] as const, WAIT)).jsonValue();

/** Waits until `root` shows (holding `text`), then asserts that it and all it holds keep within it and the window. */
async function within(page: Page, root: string, text = ''): Promise<void> {
  // The wait ends only with a measurement.
  const seen = (await outOf(page, root, text))!;
  assert.deepEqual(seen.out, [], `inside ${root}`);
  assert.ok(seen.left >= -1 && seen.right <= seen.window + 1, `${root} from ${seen.left} to ${seen.right} in a window of ${seen.window}`);
}

describe('texts of thousands of characters from the service in Chromium', () => {
  before(async () => {
    h = await startRoomHarness({ port: DEV_PORT, page: 'tests/e2e/browser/pages/roomController', ready: 'room' });
    web = createStaticServer(WEB_DIST);
    webOrigin = `http://127.0.0.1:${await listen(web)}/`;
    mkdirSync(ARTIFACTS, { recursive: true });
  });
  after(async () => {
    for (const b of browsers) await b.dispose();
    web?.closeAllConnections();
    web?.close();
    await h?.stop();
  });

  async function openApp(who: Awaited<ReturnType<typeof signedUpPerson>>): Promise<Page> {
    const browser = await launchBrowser([], [], 'en-US');
    browsers.push(browser);
    const page = await browser.newPage();
    page.setDefaultTimeout(WAIT.timeout);
    await page.setViewportSize({ width: 960, height: 640 });
    await signInOnPage(page, webOrigin, who);
    await page.goto(webOrigin);
    await page.locator('.friends-rail .rail-tabs').waitFor(WAIT);
    return page;
  }

  it('a friend named with 4,000 characters in the message toast, the invite menu and the conversation head', async () => {
    const [ada, bo] = await Promise.all([signedUpPerson(API, 'Ada', 'lt'), signedUpPerson(API, 'Bo', 'lt')]);
    // Friends and the long name before either signs in, and Bo in with his key before Ada: her
    // first look at her friends finds him online, instead of the rail's next round 20 s on.
    await befriend(API, ada, bo);
    const LONG = 'B'.repeat(4_000);
    h.dev.accounts.byId(bo.id)!.displayName = LONG;
    const boPage = await openApp(bo);
    await keysPublished(API, [bo]);
    const adaPage = await openApp(ada);
    await keysPublished(API, [ada]);
    const friendRow = adaPage.locator('aside.friends-rail ul.friends > li', { has: adaPage.locator('.m-name', { hasText: 'BBBB' }) });
    await friendRow.waitFor(LOOP);
    await openRoom({ name: 'Ada', lang: 'en', t: en, page: adaPage }, 'Den');

    // A message from the friend while the room is shown: the toast keeps within the window.
    await openWithWebModules(boPage, webOrigin, SENDER_ENTRY, 'dmSender');
    await boPage.evaluate(([to, text]) => (window as any).dmSender.send(to, text), [ada.id, 'are you there?'] as const);
    await within(adaPage, '.toast', 'are you there?');

    // The invite menu lists the friend once it is online, within the window.
    await adaPage.locator('.invite-btn').click();
    await adaPage.locator('.invite-menu > button', { hasText: 'BBBB' }).waitFor(LOOP);
    await adaPage.screenshot({ path: join(ARTIFACTS, 'long-texts-invite-menu-960-chromium.png') });
    await within(adaPage, '.invite-menu');
    await adaPage.keyboard.press('Escape');

    // The conversation's head keeps its buttons beside the name.
    await friendRow.click();
    await adaPage.locator('.dm-head').waitFor(WAIT);
    await adaPage.screenshot({ path: join(ARTIFACTS, 'long-texts-dm-head-960-chromium.png') });
    await within(adaPage, '.dm-head');
    await within(adaPage, 'aside.friends-rail');
  });
});
