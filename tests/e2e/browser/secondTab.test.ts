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
});
