import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { en } from '../../../web/src/i18n/en.ts';
import { tr } from '../../../web/src/i18n/tr.ts';
import { launchBrowser } from '../lib/browser.ts';
import { startDevserver, type Devserver } from '../lib/devserver.ts';
import { ARTIFACTS } from '../lib/paths.ts';
import { addPageScript } from '../lib/pageScript.ts';
import { befriend, keysPublished, signedUpPerson, signInOnPage, type Person } from '../lib/people.ts';
import { secondLaunch, withShellLinks } from '../lib/shellStandIn.ts';
import { PATIENCE_MS } from '../lib/patience.ts';
import { SAID } from '../lib/said.ts';

// What ties the screens together, through the screens: links and invitations into rooms, saved
// rooms, message toasts and the conversation tabs. Ada (English) and Bo (Turkish) are signed-in
// friends, Cem a guest; each has a browser of their own. Links reach a page as the desktop shell
// hands them over, since a plain browser takes none. The cases run in order on the same people.

type Texts = typeof tr;
type Browser = Awaited<ReturnType<typeof launchBrowser>>;

// Three people's pages on two busy cores are slow; a real failure still shows.
const WAIT = { timeout: 120_000 };
// The friends loop refreshes every 20 s; a busy machine gets some more.
const LOOP = { timeout: PATIENCE_MS };

interface Who {
  name: string;
  t: Texts;
  page: Page;
}

/** What the page showed, in order: each new view, toast and confirmation text. */
interface Seen {
  views: string[];
  toasts: string[];
  confirms: string[];
}
declare global {
  interface Window {
    __seen: Seen;
  }
}

/** Notes every view, toast and confirmation as it appears, so one that came and went still counts. */
const recordScreens = (page: Page) =>
  addPageScript(page, () => {
    const seen: Seen = { views: [], toasts: [], confirms: [] };
    window.__seen = seen;
    const last: Record<keyof Seen, string | null> = { views: null, toasts: null, confirms: null };
    const note = (list: keyof Seen, value: string | null | undefined) => {
      const now = value ?? null;
      if (now !== null && now !== last[list]) seen[list].push(now);
      last[list] = now;
    };
    new MutationObserver(() => {
      note('views', document.querySelector('.shell')?.getAttribute('data-view'));
      note('toasts', document.querySelector('.toast')?.textContent);
      note('confirms', document.querySelector('.modal.confirm p')?.textContent);
    }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ['data-view'] });
  }, null);

const seen = (who: Who) => who.page.evaluate(() => window.__seen);
const fill = (text: string, values: Record<string, string>) => text.replace(/\{(\w)\}/g, (_, k: string) => values[k]!);
const link = (code: string) => `parlune://join/${code}`;

describe('links, invitations, saved rooms, message toasts and tabs, three people in Chromium', () => {
  let dev: Devserver;
  const browsers: Browser[] = [];
  const errors: string[] = [];
  // What the pages logged as errors: shown only when a room does not open.
  const logged: string[] = [];
  const shots = join(ARTIFACTS, 'flows');
  let ada: Who;
  let bo: Who;
  let cem: Who;
  let den = '';
  let loft = '';

  async function newPage(name: string): Promise<Page> {
    const browser = await launchBrowser();
    browsers.push(browser);
    const page = await browser.newPage();
    await page.setViewportSize({ width: 1280, height: 820 });
    // Three pages of the whole interface on a busy machine load slowly; a real failure still shows.
    page.setDefaultTimeout(WAIT.timeout);
    page.setDefaultNavigationTimeout(120_000);
    page.on('pageerror', (e) => errors.push(`${name}: ${e.message}`));
    page.on('console', (m) => void (m.type() === 'error' && logged.push(`${name}: ${m.text().slice(0, 300)}`)));
    await recordScreens(page);
    return page;
  }

  /** The interface signed in as `who`, in their language, taking links. */
  async function signedIn(who: Person, lang: 'en' | 'tr'): Promise<Who> {
    const page = await newPage(who.name);
    await signInOnPage(page, dev.web, who);
    await page.evaluate((value) => localStorage.setItem('tw.lang', value), JSON.stringify(lang));
    await withShellLinks(page);
    await page.goto(dev.web);
    await page.locator('.friends-rail .rail-tabs').waitFor(WAIT);
    return { name: who.name, t: lang === 'en' ? en : tr, page };
  }

  before(async () => {
    mkdirSync(shots, { recursive: true });
    dev = await startDevserver();
    const [a, b] = await Promise.all([signedUpPerson(dev.api, 'Ada', 'fl'), signedUpPerson(dev.api, 'Bo', 'fl')]);
    await befriend(dev.api, a, b);
    [ada, bo] = await Promise.all([signedIn(a, 'en'), signedIn(b, 'tr')]);
    await keysPublished(dev.api, [a, b], 180_000);
    // Each learns the other's key with the friend list: the one read at start came before it.
    for (const who of [ada, bo]) {
      await who.page.reload();
      await who.page.locator('.friends-rail .rail-tabs').waitFor(WAIT);
    }
  });
  after(async () => {
    await Promise.all(browsers.map((b) => b.dispose()));
    await dev?.stop();
  });

  const said = (who: Who) => (who.t === en ? SAID.en : SAID.tr);
  const shot = (who: Who, step: string) => who.page.screenshot({ path: join(shots, `${step}-${who.t === en ? 'en' : 'tr'}-chromium.png`) });
  const code = async (who: Who) => (await who.page.locator('.shell[data-view="room"] .invite-code').innerText()).trim();
  const micLabel = (who: Who) => who.page.locator('.controls .ctl-split').first().locator('.btn .lbl').innerText();
  const count = (who: Who, want: string) =>
    who.page.waitForFunction((w) => document.querySelector('.room-head .badge.ic')?.textContent?.startsWith(w), want, WAIT);
  const confirmation = (who: Who) => who.page.locator('.modal.confirm');
  /** Waits until the toast has shown, however briefly. */
  const toast = (who: Who, text: string) =>
    who.page.waitForFunction((t) => window.__seen.toasts.includes(t), text, WAIT).catch(async (e) => {
      throw new Error(`${who.name} saw no toast "${text}", only ${JSON.stringify((await seen(who)).toasts)}: ${e}`);
    });
  const friendRow = (who: Who, name: string) =>
    who.page.locator('.friends-rail ul.friends > li', { has: who.page.locator('.m-name', { hasText: name }) });
  const tabs = (who: Who) => who.page.locator('.topbar .topnav .tab');

  async function openRoom(who: Who, title: string): Promise<string> {
    await who.page.getByPlaceholder(who.t.roomNamePlaceholder).fill(title);
    await who.page.locator('form.action-card button[type="submit"]', { hasText: who.t.openRoom }).click();
    await who.page.locator('.shell[data-view="room"] .invite-code').waitFor(WAIT).catch(async (e) => {
      const card = await who.page
        .evaluate(() => (document.querySelector('.home')?.textContent ?? 'no home screen').slice(0, 600))
        .catch((x: unknown) => String(x));
      throw new Error(`${who.name}'s room did not open; the page showed ${JSON.stringify(await seen(who))}, the home screen "${card}", errors ${JSON.stringify([...errors, ...logged])}: ${e}`);
    });
    return code(who);
  }

  async function micOff(who: Who): Promise<void> {
    await who.page.locator('.controls .ctl-split').first().locator('.btn', { hasText: said(who).micOn }).click();
    await who.page.locator('.controls .ctl-split .btn .lbl', { hasText: said(who).micOffLabel }).waitFor(WAIT);
  }

  /** Lets the page take in what it was handed: two frames, after which a shown dialog would be drawn. */
  const settled = (who: Who) => who.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

  it('a link to the open room does nothing; one to another room asks, then rejoins there with the microphone on', async () => {
    [den, loft] = await Promise.all([openRoom(ada, 'Den'), openRoom(bo, 'Loft')]);
    // Each sees, by the friends loop, the room the other has open.
    await friendRow(bo, 'Ada').filter({ hasText: fill(tr.inRoomNamed, { r: 'Den' }) }).waitFor(LOOP);
    await friendRow(ada, 'Bo').filter({ hasText: fill(en.inRoomNamed, { r: 'Loft' }) }).waitFor(LOOP);
    await micOff(ada);

    await secondLaunch(ada.page, link(den.replace('-', '')));
    await settled(ada);
    assert.equal(await confirmation(ada).count(), 0, 'the open room is not asked about');

    await secondLaunch(ada.page, link(loft));
    await confirmation(ada).waitFor(WAIT);
    assert.equal(await confirmation(ada).locator('p').innerText(), SAID.en.deepLinkConfirm(loft));
    await shot(ada, 'link-confirm');

    // Bo is asked in his language, says no, and stays.
    await secondLaunch(bo.page, link(den));
    await confirmation(bo).waitFor(WAIT);
    assert.equal(await confirmation(bo).locator('p').innerText(), SAID.tr.deepLinkConfirm(den));
    await shot(bo, 'link-confirm');
    await confirmation(bo).getByRole('button', { name: SAID.tr.cancel }).click();
    await confirmation(bo).waitFor({ state: 'detached', ...WAIT });
    assert.equal(await code(bo), loft);

    await confirmation(ada).getByRole('button', { name: SAID.en.join }).click();
    await ada.page.waitForFunction((c) => document.querySelector('.shell[data-view="room"] .invite-code')?.textContent?.trim() === c, loft, WAIT);
    await count(bo, '2 / 6');
    assert.equal(await micLabel(ada), SAID.en.micOn);
    assert.deepEqual((await seen(ada)).confirms, [SAID.en.deepLinkConfirm(loft)], 'only the other room was asked about');
  });

  it('an invitation for the open room rejoins it unasked, with the microphone on', async () => {
    await micOff(ada);
    const adaRow = friendRow(bo, 'Ada').and(bo.page.locator('.online'));
    await adaRow.waitFor(LOOP);
    // Ada followed the link: Bo sees her in his room now.
    await adaRow.filter({ hasText: fill(tr.inRoomNamed, { r: 'Loft' }) }).waitFor(LOOP);
    await adaRow.hover();
    await adaRow.getByRole('button', { name: tr.inviteToRoom }).click();
    await toast(bo, fill(tr.inviteSent, { n: 'Ada' }));

    await ada.page.locator('.friends-rail .side-add.alert .side-badge', { hasText: '1' }).waitFor(LOOP);
    await ada.page.locator('.friends-rail .rail-tabs > button').nth(1).click();
    const invitation = ada.page.locator('.fr-list > .fr-row.invite');
    const viewsBefore = (await seen(ada)).views.length;
    await invitation.getByRole('button', { name: en.joinChannel }).click();
    await ada.page.waitForFunction(
      (from) => window.__seen.views.slice(from).join(' ') === 'home room',
      viewsBefore,
      WAIT,
    );
    assert.equal(await code(ada), loft);
    await count(bo, '2 / 6');
    assert.equal(await micLabel(ada), SAID.en.micOn);
    await invitation.waitFor({ state: 'detached', ...WAIT });
    assert.equal((await seen(ada)).confirms.length, 1, 'no question asked');
  });

  const text80 = `${'çok güzel bir oda, '.repeat(4)}1234`;
  assert.equal(text80.length, 80);

  async function say(from: Who, text: string): Promise<void> {
    const field = from.page.locator('form.dm-compose > input');
    await field.fill(text);
    await field.press('Enter');
    await from.page.locator('.dm-msg.mine .dm-bubble', { hasText: text }).waitFor(WAIT);
  }

  it('a message toast holds up to 80 characters and cuts a longer one; none inside the open conversation', async () => {
    await friendRow(bo, 'Ada').click();
    await bo.page.locator('.shell[data-view="dm"]').waitFor(WAIT);
    await say(bo, text80);
    await toast(ada, `Bo: ${text80}`);
    await shot(ada, 'message-toast');
    await say(bo, `${text80}!`);
    await toast(ada, `Bo: ${text80}…`);
    assert.deepEqual((await seen(ada)).toasts.filter((t) => t.startsWith('Bo: ')), [`Bo: ${text80}`, `Bo: ${text80}…`]);

    // Bo's conversation with Ada is open: her message shows there, and no toast.
    await ada.page.locator('.friends-rail .rail-tabs > button').nth(0).click();
    await friendRow(ada, 'Bo').click();
    await ada.page.locator('.shell[data-view="dm"]').waitFor(WAIT);
    await say(ada, 'inside the conversation');
    await bo.page.locator('.dm-msg:not(.mine) .dm-bubble', { hasText: 'inside the conversation' }).waitFor(WAIT);

    // With the room in front of him, he gets one.
    await bo.page.locator('.topbar .topnav > button', { hasText: 'Loft' }).click();
    await bo.page.locator('.shell[data-view="room"]').waitFor(WAIT);
    await say(ada, 've şimdi odada');
    await toast(bo, 'Ada: ve şimdi odada');
    await shot(bo, 'message-toast');
    await settled(bo);
    assert.deepEqual((await seen(bo)).toasts.filter((t) => t.startsWith('Ada: ')), ['Ada: ve şimdi odada']);
  });

  it('closing the partner\'s tab asks, then returns to the room', async () => {
    await tabs(ada).filter({ hasText: 'Bo' }).getByRole('button', { name: SAID.en.dmClose }).click();
    assert.equal(await confirmation(ada).locator('p').innerText(), SAID.en.dmCloseConfirm('Bo'));
    await dev.clearLog();
    await confirmation(ada).getByRole('button', { name: SAID.en.dmClose }).click();
    await ada.page.locator('.shell[data-view="room"]').waitFor(WAIT);
    assert.equal(await tabs(ada).count(), 0);
    assert.equal(await code(ada), loft);
    for (const end = Date.now() + WAIT.timeout; !(await dev.log()).some((r) => r.path === '/api/dm/delete'); ) {
      assert.ok(Date.now() < end, 'the conversation is deleted at the service');
      await settled(ada);
    }
  });

  it('a delete that fails keeps the tab closed and says the server could not be reached', async () => {
    await bo.page.locator('.topbar .topnav .tab', { hasText: 'Ada' }).locator('.tab-main').click();
    await say(bo, 'one more');
    await tabs(ada).filter({ hasText: 'Bo' }).waitFor(WAIT);
    await ada.page.route('**/api/dm/delete', (route) => route.abort('internetdisconnected'), { times: 1 });
    await tabs(ada).filter({ hasText: 'Bo' }).getByRole('button', { name: SAID.en.dmClose }).click();
    await confirmation(ada).getByRole('button', { name: SAID.en.dmClose }).click();
    await toast(ada, en.errNetwork);
    assert.equal(await tabs(ada).count(), 0);
    assert.equal(await ada.page.locator('.shell').getAttribute('data-view'), 'room');
  });

  it('without a name a link fills the join card, at start and by a second launch', async () => {
    const page = await newPage('Cem');
    await withShellLinks(page, [link(loft)]);
    await page.goto(dev.web);
    cem = { name: 'Cem', t: en, page };
    const codeField = page.getByPlaceholder(en.codePlaceholder);
    await page.locator('.shell[data-view="home"]').waitFor(WAIT);
    assert.equal(await codeField.inputValue(), loft);
    await shot(cem, 'link-join-card');

    await page.locator('.topbar .lang button', { hasText: 'TR' }).click();
    cem.t = tr;
    await secondLaunch(page, link(den));
    await page.waitForFunction((c) => document.querySelector<HTMLInputElement>('input.code')?.value === c, den, WAIT);
    await shot(cem, 'link-join-card');
  });

  it('a saved room chosen without a name says so, and the open room stays', async () => {
    const page = cem.page;
    await page.getByPlaceholder(tr.codePlaceholder).fill(loft);
    await page.getByLabel(tr.guestName).fill('Cem');
    await page.locator('form.action-card button[type="submit"]', { hasText: tr.joinChannel }).click();
    await count(cem, '3 / 6');
    // The room is saved once its join has finished, the microphone published: on a slow machine
    // that comes after the count.
    await page.locator('.sidebar .channel .ch-code', { hasText: loft.split('-')[0] }).waitFor(WAIT);
    await page.locator('.controls .btn.danger').click();
    await page.locator('.shell[data-view="home"]').waitFor(WAIT);
    const attic = await openRoom(cem, 'Attic');

    await page.locator('.topbar .topnav > button', { hasText: tr.lobby }).click();
    await page.getByLabel(tr.guestName).fill('');
    const viewsBefore = (await seen(cem)).views.length;
    await page.locator('.sidebar .channel', { has: page.locator('.ch-code', { hasText: loft.split('-')[0] }) }).click();
    await page.locator('.home .error', { hasText: tr.errName }).first().waitFor(WAIT);
    await shot(cem, 'saved-room-no-name');
    await settled(cem);
    assert.equal(await page.locator('.sidebar .channel:not(.idle) .ch-code').innerText(), attic.split('-')[0]);
    assert.deepEqual((await seen(cem)).views.slice(viewsBefore), [], 'the open room was not left');
    await page.locator('.topbar .topnav > button', { hasText: 'Attic' }).click();
    assert.equal(await code(cem), attic);
    assert.deepEqual(errors, []);
  });
});
