import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import type { Page, Route } from 'playwright-core';
import { en } from '../../../web/src/i18n/en.ts';
import { launchBrowser } from '../lib/browser.ts';
import { ARTIFACTS } from '../lib/paths.ts';
import { startDevserver } from '../lib/devserver.ts';
import { inRoom, joinByCode, onHome, openRoom, useJourney, WAIT, type Person } from '../lib/journey.ts';
import { PEOPLE_PASSWORD, signedUpPerson } from '../lib/people.ts';
import { hears, remotePeaks } from '../lib/hearing.ts';

// The built interface in Chromium when the service or the browser lets it down: a join the service
// never answers, a room the service forgot, media settings out of all bounds, a refused microphone.

const journey = useJourney('trouble');

async function guest(name: string): Promise<Person & { errors: string[] }> {
  const who = await journey.arrive(name, 'en');
  const errors: string[] = [];
  who.page.on('pageerror', (e) => errors.push(e.message));
  await who.page.getByRole('button', { name: en.continueGuest }).click();
  await onHome(who);
  await who.page.getByLabel(en.guestName).fill(name);
  return { ...who, errors };
}

const cover = (who: Person) => who.page.locator('.connecting-overlay');
const openRoomButton = (who: Person) => who.page.locator('form.action-card button[type="submit"]', { hasText: en.openRoom });

describe('a join the service never answers', () => {
  for (const path of ['/api/rooms', '/api/token']) {
    it(`with ${path} hung, the cover can be left, and it ends by itself in "${en.errNetwork}"`, async () => {
      const ann = await guest('Ann');
      const hung: Route[] = [];
      await ann.page.route(`**${path}`, (route) => void hung.push(route));
      await ann.page.getByPlaceholder(en.roomNamePlaceholder).fill('Hung');

      // The person gives up waiting.
      await openRoomButton(ann).click();
      await cover(ann).getByText(en.connectingRoom).waitFor(WAIT);
      await journey.shot(ann, `cover-${path.slice(5)}`);
      await cover(ann).getByRole('button', { name: en.cancel }).click();
      await cover(ann).waitFor({ state: 'detached', ...WAIT });
      await onHome(ann);

      // The person waits: the join fails as one the service refused.
      await openRoomButton(ann).click();
      await cover(ann).waitFor(WAIT);
      await ann.page.locator('.action-card .error', { hasText: en.errNetwork }).waitFor(WAIT);
      await cover(ann).waitFor({ state: 'detached', ...WAIT });
      assert.equal(hung.length, 2, 'both joins reached the hung request');
      assert.deepEqual(ann.errors, []);
    });
  }
});

describe('a room the service forgot', () => {
  it(`shows "${en.reconnecting}" and then "${en.errNotFound}" in the room, and signs out whom the service no longer knows`, async () => {
    const gus = await guest('Gus');
    const code = await openRoom(gus, 'Forgotten');
    const row = gus.page.locator('.stats tbody tr').first();
    await row.getByText(en.connected).waitFor(WAIT);

    const ada = await journey.arrive('Ada', 'en');
    const account = await signedUpPerson(journey.dev.api, 'Ada', 'trouble');
    await ada.page.locator('.welcome-form').getByLabel(en.email).fill(account.email);
    await ada.page.locator('.welcome-form').getByLabel(en.password).fill(PEOPLE_PASSWORD);
    await ada.page.locator('.welcome-form button[type="submit"]').click();
    await onHome(ada);

    // The service starts again with nothing it knew: neither the room nor the account.
    await journey.dev.stop();
    journey.dev = await startDevserver();

    const status = gus.page.locator('.room-head .room-status');
    await status.getByText(en.reconnecting).waitFor(WAIT);
    assert.ok(await status.isVisible(), 'the status shows in the head, not only as a tooltip');
    await row.getByText(en.reconnecting).waitFor(WAIT);
    await gus.page.locator('.room .room-error', { hasText: en.errNotFound }).waitFor(WAIT);
    assert.equal(await gus.page.locator('.invite-code').innerText().then((t) => t.trim()), code, 'still the room it rejoins');
    await journey.shot(gus, 'room-forgotten');

    await ada.page.locator('.shell[data-view="welcome"]').waitFor(WAIT);
    assert.equal(await ada.page.evaluate(() => localStorage.getItem('tw.session')), null);
  });
});

describe('media the browser cannot give as asked', () => {
  /** Changes the audio settings of every token reply the page gets. */
  const audioOf = (page: Page, audio: unknown) =>
    page.route('**/api/token', async (route) => {
      const reply = await route.fetch();
      await route.fulfill({ response: reply, json: { ...(await reply.json()), audio } });
    });

  it('joins, is heard and measures its connection with an audio bitrate of 1 and of 500 in the token reply', async () => {
    const [bo, cy] = [await guest('Bo'), await guest('Cy')];
    await audioOf(bo.page, { bitrate: 1 });
    await audioOf(cy.page, { bitrate: 500 });
    const code = await openRoom(bo, 'Tiny bitrate');
    await joinByCode(cy, code);
    await inRoom(cy);
    for (const who of [bo, cy]) {
      await hears(who.name, (ms) => who.page.evaluate<number[]>(remotePeaks(ms)));
      await who.page.locator('.stats tbody tr').first().locator('td').nth(2).getByText(/\d+ ms/).waitFor(WAIT);
      assert.deepEqual(who.errors, [], `${who.name}'s page`);
    }
  });

  it(`says "${en.errMic}" in the room and shows the microphone off when the browser refuses it`, async () => {
    const browser = await launchBrowser(['--deny-permission-prompts'], ['--use-fake-ui-for-media-stream'], 'en-US');
    try {
      const page = await browser.newPage();
      const who: Person = { name: 'Di', lang: 'en', t: en, page };
      const errors: string[] = [];
      page.on('pageerror', (e) => errors.push(e.message));
      await page.goto(journey.dev.web, WAIT);
      await page.getByRole('button', { name: en.continueGuest }).click();
      await onHome(who);
      await page.getByLabel(en.guestName).fill('Di');
      await openRoom(who, 'No microphone');
      await page.locator('.room .room-error', { hasText: en.errMic }).waitFor(WAIT);
      await page.locator('.controls .ctl-split .btn', { hasText: en.micOffLabel }).first().waitFor(WAIT);
      assert.equal(await page.locator('.controls', { hasText: en.micOn }).count(), 0);
      await page.screenshot({ path: join(ARTIFACTS, 'journeys', 'trouble-mic-refused-Di-en-chromium.png') });
      assert.deepEqual(errors, []);
    } finally {
      await browser.dispose();
    }
  });
});
