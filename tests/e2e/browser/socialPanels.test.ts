import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, afterEach, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { launchBrowser } from '../lib/browser.ts';
import { startDevserver, type Devserver } from '../lib/devserver.ts';
import { ARTIFACTS } from '../lib/paths.ts';
import { befriend, callApi, keysPublished, signedUpPerson, signInOnPage, type Person } from '../lib/people.ts';
import { openWithWebModules } from '../lib/webModules.ts';
import { PATIENCE_MS } from '../lib/patience.ts';

// The friends rail and the direct-message view of the built interface, each person signed in
// in a browser of their own.

const SENDER_ENTRY = fileURLToPath(new URL('./pages/dmSender.ts', import.meta.url));
const START_MARKER = '\u0001share:start';
const STOP_MARKER = '\u0001share:stop';
// The friends loop refreshes every 20 s; a busy machine gets some more.
const LOOP = PATIENCE_MS;

describe('the friends rail and direct messages, two people in Chromium', () => {
  let dev: Devserver;
  const browsers: Array<Awaited<ReturnType<typeof launchBrowser>>> = [];
  const errors: string[] = [];
  before(async () => {
    dev = await startDevserver();
    mkdirSync(ARTIFACTS, { recursive: true });
  });
  // Each case has people of its own; those of the cases before would go on running beside it.
  afterEach(async () => {
    await Promise.all(browsers.splice(0).map((b) => b.dispose()));
  });
  after(async () => {
    await dev?.stop();
  });

  const person = (name: string) => signedUpPerson(dev.api, name, 'sp');

  /** The interface in a browser of its own, signed in as `who`. */
  async function openApp(who: Person, lang: 'en' | 'tr' = 'en'): Promise<Page> {
    const browser = await launchBrowser();
    browsers.push(browser);
    const page = await browser.newPage();
    await page.setViewportSize({ width: 1280, height: 820 });
    page.on('pageerror', (e) => errors.push(`${who.name}: ${e.message}`));
    await signInOnPage(page, dev.web, who);
    await page.evaluate((value) => localStorage.setItem('tw.lang', value), JSON.stringify(lang));
    await page.goto(dev.web);
    await page.locator('.friends-rail .rail-tabs').waitFor({ timeout: PATIENCE_MS });
    await page.evaluate(() => document.fonts.ready.then(() => null));
    return page;
  }

  const rail = (page: Page) => page.locator('aside.friends-rail');
  const rowNames = (page: Page) => rail(page).locator('ul.friends > li .m-name').allInnerTexts();
  const row = (page: Page, name: string) => rail(page).locator('ul.friends > li', { has: page.locator('.m-name', { hasText: name }) });
  const tab = (page: Page, index: number) => rail(page).locator('.rail-tabs > button').nth(index);
  const shot = (page: Page, name: string) => page.screenshot({ path: join(ARTIFACTS, `social-${name}-chromium.png`) });
  const bubbles = (page: Page) => page.locator('.dm-log .dm-msg .dm-bubble').allTextContents();
  const sentCount = async () => (await dev.log()).filter((r) => r.path === '/api/dm/send').length;
  it('a request found by e-mail, accepted from the requests tab, and a conversation both ways', async () => {
    const [ada, bo] = await Promise.all([person('Ada'), person('Bo')]);
    const [adaPage, boPage] = await Promise.all([openApp(ada), openApp(bo)]);

    await rail(adaPage).locator('.side-head .side-add').click();
    const field = rail(adaPage).locator('form.rail-add .handle-row input');
    assert.equal(await field.evaluate((el) => el === document.activeElement), true);
    await field.fill(`  ${bo.email} `);
    await rail(adaPage).locator('.handle-row button', { hasText: 'Search' }).click();
    const found = rail(adaPage).locator('form.rail-add > .fr-row');
    await found.waitFor({ timeout: PATIENCE_MS });
    assert.equal(await found.locator('.fr-text').innerText(), `Bo\n@${bo.handle}`);
    await found.locator('button.btn.sm.on', { hasText: 'Send request' }).click();
    await adaPage.locator('.toast', { hasText: 'Friend request sent.' }).waitFor({ timeout: PATIENCE_MS });
    assert.equal(await rail(adaPage).locator('form.rail-add').count(), 0);
    await tab(adaPage, 1).click();
    await rail(adaPage).locator('.fr-row.dim', { hasText: 'Waiting for an answer' }).waitFor({ timeout: PATIENCE_MS });

    // Bo sees it at the next pass of the friends loop.
    await rail(boPage).locator('.side-add.alert .side-badge', { hasText: '1' }).waitFor({ timeout: LOOP });
    await tab(boPage, 1).click();
    await rail(boPage).locator('.fr-row', { hasText: 'Ada' }).locator('button', { hasText: 'Accept' }).click();
    await tab(boPage, 0).click();
    await row(boPage, 'Ada').waitFor({ timeout: PATIENCE_MS });
    assert.equal(await rail(boPage).locator('.side-badge').count(), 0);
    await tab(adaPage, 0).click();
    await row(adaPage, 'Bo').waitFor({ timeout: LOOP });
    await rail(adaPage).locator('.side-head .count', { hasText: '1/1' }).waitFor({ timeout: LOOP });

    // Ada writes markup; everyone sees it as the text it is.
    await row(adaPage, 'Bo').click();
    const adaField = adaPage.locator('form.dm-compose > input');
    await adaField.fill('<b>x</b>');
    await adaField.press('Enter');
    await adaPage.locator('.dm-msg.mine .dm-bubble', { hasText: '<b>x</b>' }).waitFor({ timeout: PATIENCE_MS });
    assert.equal(await adaField.inputValue(), '');
    await row(boPage, 'Ada').locator('.fr-unread', { hasText: '1' }).waitFor({ timeout: LOOP });
    await row(boPage, 'Ada').click();
    await boPage.locator('.dm-msg:not(.mine) .dm-bubble', { hasText: '<b>x</b>' }).waitFor({ timeout: PATIENCE_MS });
    assert.equal(await boPage.locator('.dm-bubble b').count(), 0);

    // A blank draft cannot go; 2,000 characters go whole, and the field takes no more.
    const boField = boPage.locator('form.dm-compose > input');
    const before = await sentCount();
    await boField.fill('   ');
    assert.equal(await boPage.locator('form.dm-compose > button.send').isDisabled(), true);
    await boField.press('Enter');
    const long = `${'ç'.repeat(1999)}!`;
    await boField.fill(long);
    await boField.press('End');
    await boPage.keyboard.type('more');
    assert.equal(await boField.inputValue(), long);
    await boField.press('Enter');
    await adaPage.locator('.dm-msg:not(.mine) .dm-bubble', { hasText: '!' }).waitFor({ timeout: LOOP });
    assert.deepEqual(await bubbles(adaPage), ['<b>x</b>', long]);
    assert.equal((await sentCount()) - before, 1, 'only the long message was sent');
    const seen = JSON.stringify(await dev.log());
    assert.ok(!seen.includes('<b>x</b>') && !seen.includes('ççç'), 'the service saw a message in clear');
    assert.deepEqual(errors, []);
  });

  it('shows the share markers and a message that cannot be opened as their own lines', async () => {
    const [gus, hal] = await Promise.all([person('Gus'), person('Hal')]);
    // Friends before either signs in, and Hal in with his key before Gus, who writes first: Gus's
    // first look at his friends finds Hal with his key, instead of the rail's next round 20 s on.
    await befriend(dev.api, gus, hal);
    const halPage = await openApp(hal);
    await keysPublished(dev.api, [hal]);
    const gusPage = await openApp(gus);
    await keysPublished(dev.api, [gus]);
    await row(halPage, 'Gus').waitFor({ timeout: LOOP });
    await row(gusPage, 'Hal').click();
    const say = async (page: Page, text: string) => {
      await page.locator('form.dm-compose > input').fill(text);
      await page.locator('form.dm-compose > input').press('Enter');
      await page.locator('.dm-msg.mine .dm-bubble', { hasText: text }).waitFor({ timeout: PATIENCE_MS });
    };
    await say(gusPage, 'Are you around tonight?');
    await row(halPage, 'Gus').click();
    await halPage.locator('.dm-bubble', { hasText: 'Are you around tonight?' }).waitFor({ timeout: LOOP });
    await say(halPage, 'Yes, I will share my screen');
    await openWithWebModules(halPage, dev.web, SENDER_ENTRY, 'dmSender');
    await halPage.evaluate(([to, text]) => (window as any).dmSender.send(to, text), [gus.id, START_MARKER] as const);
    const broken = await callApi(dev.api, 'POST', '/api/dm/send', { to: gus.id, body: 'AAAAAAAAAAAAAAAAAAAAAAAA', iv: 'AAAAAAAAAAAAAAAA' }, hal.token);
    assert.equal(broken.status, 200);
    await gusPage.locator('.dm-log .dm-sys', { hasText: 'Screen share started' }).waitFor({ timeout: LOOP });
    await gusPage.locator('.dm-msg.broken .dm-bubble', { hasText: 'Could not decrypt this message.' }).waitFor({ timeout: LOOP });
    await gusPage.locator('.dm-head button.btn.sm.on', { hasText: 'Watch screen' }).waitFor({ timeout: PATIENCE_MS });
    assert.equal(await gusPage.locator('.dm-head .badge.e2ee').innerText(), 'E2EE');
    assert.equal(await gusPage.locator('.dm-log .dm-day').count(), 1);
    // The log is scrolled to its end and the composer stays in view.
    const fits = await gusPage.evaluate(() => {
      const log = document.querySelector('.dm-log')!;
      const compose = document.querySelector('.dm-compose')!.getBoundingClientRect();
      return [Math.abs(log.scrollTop + log.clientHeight - log.scrollHeight) <= 2, compose.bottom <= document.querySelector('main.content')!.getBoundingClientRect().bottom + 1];
    });
    assert.deepEqual(fits, [true, true]);
    await shot(gusPage, 'conversation-en');

    await halPage.evaluate(([to, text]) => (window as any).dmSender.send(to, text), [gus.id, STOP_MARKER] as const);
    await gusPage.locator('.dm-log .dm-sys', { hasText: 'Screen share ended' }).waitFor({ timeout: LOOP });
    await gusPage.locator('.dm-head button.btn.sm', { hasText: 'Share screen' }).waitFor({ timeout: PATIENCE_MS });
    await gusPage.evaluate(() => localStorage.setItem('tw.lang', '"tr"'));
    await gusPage.reload();
    await row(gusPage, 'Hal').click();
    await gusPage.locator('.dm-log .dm-sys').nth(1).waitFor({ timeout: PATIENCE_MS });
    await gusPage.locator('.dm-msg.broken').waitFor({ timeout: PATIENCE_MS });
    await shot(gusPage, 'conversation-tr');
    assert.deepEqual(errors, []);
  });

  it('lists online friends first by name, counts a request and an invitation, and shows every tab', async () => {
    const [cy, zoe, adam, ben, dee, eve, fay] = await Promise.all(['Cy', 'Zoë', 'adam', 'Ben', 'Dee', 'Eve', 'Fay'].map(person));
    for (const friend of [zoe, adam, ben]) await befriend(dev.api, cy, friend);
    // A friend counts as online while its last beat is under 50 s old: beat before each look, as
    // their clients would, or a slow first page outlives them.
    const beat = async () => {
      await callApi(dev.api, 'POST', '/api/me/presence', { room: null, title: '' }, adam.token);
      await callApi(dev.api, 'POST', '/api/me/presence', { room: 'QZ7K2M', title: '' }, ben.token);
    };
    await callApi(dev.api, 'POST', '/api/friends/request', { to: cy.handle }, dee.token);
    const invited = await callApi(dev.api, 'POST', '/api/friends/invite', { to: cy.id, room: 'QZ7K2M', blob: '{"sealed":true}' }, adam.token);
    assert.equal(invited.status, 200);
    await callApi(dev.api, 'POST', '/api/friends/request', { to: eve.handle }, cy.token);
    await callApi(dev.api, 'POST', '/api/friends/block', { userId: fay.id }, cy.token);

    for (const lang of ['en', 'tr'] as const) {
      await beat();
      const page = await openApp(cy, lang);
      await rail(page).locator('.side-head .count', { hasText: '2/3' }).waitFor({ timeout: PATIENCE_MS });
      assert.deepEqual(await rowNames(page), ['adam', 'Ben', 'Zoë']);
      assert.match(await row(page, 'Ben').locator('.fr-text > :nth-child(2)').innerText(), /QZ7K2M/);
      assert.equal(await rail(page).locator('.side-add').getAttribute('class'), 'side-add alert');
      assert.equal(await rail(page).locator('.side-add .side-badge').innerText(), '2');
      assert.equal(await tab(page, 1).locator('b.tab-count').innerText(), '2');
      await row(page, 'adam').hover();
      await shot(page, `rail-all-${lang}`);
      await tab(page, 1).click();
      assert.deepEqual(await rail(page).locator('.fr-list > .fr-row').evaluateAll((rows) => rows.map((r) => r.className)), ['fr-row invite', 'fr-row', 'fr-row dim']);
      await shot(page, `rail-requests-${lang}`);
      await tab(page, 2).click();
      await rail(page).locator('.fr-list > .fr-row', { hasText: 'Fay' }).waitFor({ timeout: PATIENCE_MS });
      await shot(page, `rail-blocked-${lang}`);
      await tab(page, 0).click();
      await rail(page).locator('.side-add').click();
      await rail(page).locator('.rail-add input').fill('nobody@example.test');
      await rail(page).locator('.rail-add .handle-row button').click();
      await rail(page).locator('.rail-add > .error').waitFor({ timeout: PATIENCE_MS });
      if (lang === 'en') assert.equal(await rail(page).locator('.rail-add > .error').innerText(), 'No user with that name or e-mail.');
      await shot(page, `rail-add-${lang}`);
    }
    assert.deepEqual(errors, []);
  });
});
