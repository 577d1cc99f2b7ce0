import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { en } from '../../../web/src/i18n/en.ts';
import { launchBrowser } from '../lib/browser.ts';
import { ARTIFACTS } from '../lib/paths.ts';
import { PEOPLE_PASSWORD, signedUpPerson, type Person } from '../lib/people.ts';
import { useDevserverAndBrowser } from '../lib/webSuite.ts';
import { PATIENCE_MS } from '../lib/patience.ts';
import { guestJoins } from '../lib/chatRoom.ts';

// Two tabs of one browser share the stored session: what one tab signs in, out or as someone
// else, the other follows, and nothing of the former user reaches the next one's account.

const WAIT = { timeout: PATIENCE_MS };

describe('a second tab of the built interface in Chromium', () => {
  const suite = useDevserverAndBrowser();
  before(() => mkdirSync(join(ARTIFACTS, 'tabs'), { recursive: true }));

  const view = (page: Page, name: string) => page.locator(`.shell[data-view="${name}"]`).waitFor(WAIT);
  const greets = (page: Page, name: string) => page.locator('h1', { hasText: `Welcome, ${name}` }).waitFor(WAIT);
  const savedTitles = (page: Page) => page.locator('.sidebar .ch-title').allInnerTexts();

  async function signIn(page: Page, who: Person): Promise<void> {
    await view(page, 'welcome');
    await page.locator('.welcome-form').getByLabel(en.email).fill(who.email);
    await page.locator('.welcome-form').getByLabel(en.password).fill(PEOPLE_PASSWORD);
    await page.locator('.welcome-form button[type="submit"]').click();
    await greets(page, who.name);
  }

  it('follows the other tab\'s sign-out and sign-in, and pushes the next user\'s rooms only', async () => {
    const [ada, bo] = await Promise.all([signedUpPerson(suite.dev.api, 'Ada', 'tabs'), signedUpPerson(suite.dev.api, 'Bo', 'tabs')]);
    const [one, two] = [await suite.browser.newPage(), await suite.browser.newPage()];
    const errors: string[] = [];
    for (const page of [one, two]) page.on('pageerror', (e) => errors.push(e.message));

    // Ada's rooms on this machine, which her sign-in takes to her account.
    await one.goto(suite.dev.web);
    await one.evaluate((id) => {
      localStorage.clear();
      localStorage.setItem(`tw.rooms.${id}`, JSON.stringify([{ room: 'ADAROM', secret: 'SECRETAD', title: 'Ada den', lastJoined: 1 }]));
    }, ada.id);
    await one.reload();
    await signIn(one, ada);
    await one.locator('.sidebar .ch-title', { hasText: 'Ada den' }).waitFor(WAIT);

    // The second tab starts as Ada, signs out and signs in as Bo; the first follows each step.
    await two.goto(suite.dev.web);
    await greets(two, 'Ada');
    await two.locator(`.topbar button[title="${en.settings}"]`).click();
    await two.locator('.modal.settings').getByRole('button', { name: en.signOut }).click();
    await view(one, 'welcome');
    await signIn(two, bo);
    await greets(one, 'Bo');
    assert.deepEqual(await savedTitles(one), [], 'the first tab shows Bo\'s rooms, not Ada\'s');

    // The first tab opens a room: the list it saves to the account is Bo's alone.
    await one.getByPlaceholder(en.roomNamePlaceholder).fill('Tab room');
    await one.locator('form.action-card button[type="submit"]', { hasText: en.openRoom }).click();
    await one.locator('.shell[data-view="room"] .invite-code').waitFor(WAIT);
    await one.locator('.sidebar .ch-title', { hasText: 'Tab room' }).waitFor(WAIT);
    await one.locator('.connecting-overlay').waitFor({ state: 'detached', ...WAIT });
    await one.screenshot({ path: join(ARTIFACTS, 'tabs', 'first-tab-as-bo-chromium.png') });

    // Bo on another machine gets from his account the room the first tab opened, and nothing of Ada's.
    const elsewhere = await launchBrowser();
    try {
      const page = await elsewhere.newPage();
      await page.goto(suite.dev.web);
      await signIn(page, bo);
      await page.locator('.sidebar .ch-title', { hasText: 'Tab room' }).waitFor(WAIT);
      assert.deepEqual(await savedTitles(page), ['Tab room']);
    } finally {
      await elsewhere.dispose();
    }
    assert.deepEqual(errors, []);
    for (const page of [one, two]) await page.close();
  });

  /** `who` opens a room in `page`, a guest joins it in a browser of its own, and each sees the other. */
  async function roomWithGuest(page: Page, title: string) {
    await page.getByPlaceholder(en.roomNamePlaceholder).fill(title);
    await page.locator('form.action-card button[type="submit"]', { hasText: en.openRoom }).click();
    await page.locator('.shell[data-view="room"] .invite-code').waitFor(WAIT);
    const code = (await page.locator('.invite-code').innerText()).trim();
    const guest = await guestJoins(suite.dev.web, code, 'Cy');
    await page.locator('.room-head .badge.ic', { hasText: `2 / 6 ${en.people}` }).waitFor(WAIT);
    await guest.page.locator('.room-head .badge.ic', { hasText: `2 / 6 ${en.people}` }).waitFor(WAIT);
    return guest;
  }

  /** The guest sees `name` leave: the line in the chat and one person left in the room. */
  async function seesLeave(page: Page, name: string): Promise<void> {
    await page.locator('.chat .log .msg', { hasText: `${name}` }).filter({ hasText: en.left }).waitFor(WAIT);
    await page.locator('.room-head .badge.ic', { hasText: `1 / 6 ${en.people}` }).waitFor(WAIT);
  }

  it('leaves the room of the first tab when the second signs out, and when the storage is cleared under it', async () => {
    const [di, ed] = await Promise.all([signedUpPerson(suite.dev.api, 'Di', 'tabs'), signedUpPerson(suite.dev.api, 'Ed', 'tabs')]);
    const [one, two] = [await suite.browser.newPage(), await suite.browser.newPage()];
    const errors: string[] = [];
    for (const page of [one, two]) page.on('pageerror', (e) => errors.push(e.message));
    await one.goto(suite.dev.web);
    await one.evaluate(() => localStorage.clear());
    await one.reload();
    await signIn(one, di);

    // Signed out in the second tab: the first leaves its room, and shows the welcome screen.
    const first = await roomWithGuest(one, 'Two tabs');
    try {
      await two.goto(suite.dev.web);
      await greets(two, 'Di');
      await two.locator(`.topbar button[title="${en.settings}"]`).click();
      await two.locator('.modal.settings').getByRole('button', { name: en.signOut }).click();
      await seesLeave(first.page, 'Di');
      await view(one, 'welcome');
      assert.equal(await one.evaluate(() => document.querySelector('.room') === null), true);
    } finally {
      await first.browser.dispose();
    }

    // The storage cleared while the first tab is in a room: nobody is signed in there any more.
    await signIn(one, ed);
    const second = await roomWithGuest(one, 'Cleared');
    try {
      await one.evaluate(() => {
        localStorage.clear();
        sessionStorage.clear();
      });
      await seesLeave(second.page, 'Ed');
      await view(one, 'welcome');
      await one.screenshot({ path: join(ARTIFACTS, 'tabs', 'storage-cleared-chromium.png') });
    } finally {
      await second.browser.dispose();
    }
    assert.deepEqual(errors, []);
    for (const page of [one, two]) await page.close();
  });
});
