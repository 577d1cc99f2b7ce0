import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { ARTIFACTS } from '../lib/paths.ts';
import { PATIENCE_MS } from '../lib/patience.ts';
import { startRoomHarness, type RoomHarness } from '../lib/rooms.ts';
import { en } from '../../../web/src/i18n/en.ts';

// The room screen of the real application shell in Chromium, with two to four people in rooms of
// the devserver's room server; each joins through the real home screen.

let h: RoomHarness;

// A busy machine is slow, not broken: every positive check may take the suite's patience.
const WAIT = { timeout: PATIENCE_MS };

/**
 * A person's page with a storage of its own (the pages of one browser share theirs), holding
 * `stored` as the app starts; a guest named `name`.
 */
async function person(name: string, stored: Record<string, string> = {}, size = { width: 1600, height: 1000 }): Promise<Page> {
  const page = await h.page(name);
  await page.setViewportSize(size);
  const entries = { 'tw.guest': 'true', 'tw.guestName': JSON.stringify(name), ...stored };
  // Written as text: the page gets no helpers of the test's compiler.
  await page.addInitScript(`(() => {
    const data = new Map(Object.entries(${JSON.stringify(entries)}));
    const memory = {
      get length() { return data.size; },
      clear() { data.clear(); },
      getItem(k) { return data.has(k) ? data.get(k) : null; },
      key(i) { return [...data.keys()][i] ?? null; },
      removeItem(k) { data.delete(k); },
      setItem(k, v) { data.set(k, String(v)); },
    };
    Object.defineProperty(window, 'localStorage', { value: memory, configurable: true });
  })()`);
  await page.reload();
  await page.locator('.shell[data-view="home"] .home').waitFor(WAIT);
  return page;
}

/**
 * Joins with the microphone off through the home screen's cards (a new room named `title` without
 * a code) and waits for the room screen; returns the printed invite code.
 */
async function enter(page: Page, code: string | null, title = 'Den'): Promise<string> {
  await page.locator('.home .mic-toggle').click();
  await page.locator('.home .mic-toggle .check:not(.on)').waitFor(WAIT);
  const card = page.locator('.home form.action-card').nth(code === null ? 0 : 1);
  await card.locator('input').fill(code ?? title);
  await card.locator('button[type="submit"]').click();
  await page.locator('.shell[data-view="room"] .invite-code').waitFor(WAIT);
  await page.waitForFunction(() => /\w{6}-\w+/.test(document.querySelector('.invite-code')?.textContent ?? ''), null, WAIT);
  return (await page.locator('.invite-code').innerText()).trim();
}

const people = (page: Page, text: string) =>
  page.waitForFunction((want) => document.querySelector('.room-head .badge.ic')?.textContent === want, text, WAIT);
const toast = (page: Page, text: string) =>
  page.waitForFunction((want) => document.querySelector('.toast')?.textContent === want, text, WAIT);
const shot = (page: Page, name: string) => page.screenshot({ path: join(ARTIFACTS, 'room', `${name}-chromium.png`) });

describe('the room screen in Chromium', () => {
  before(async () => {
    mkdirSync(join(ARTIFACTS, 'room'), { recursive: true });
    h = await startRoomHarness({
      page: 'tests/e2e/browser/pages/roomView',
      ready: 'roomView',
    });
  });
  after(async () => {
    await h?.stop();
  });

  it('shows owner and member a plain room of three, renames on Enter only, and takes a new push-to-talk key', async () => {
    const owner = await person('Ada');
    const code = await enter(owner, null);
    const bo = await person('Bo');
    const cem = await person('Cem');
    await enter(bo, code);
    await enter(cem, code);
    for (const page of [owner, bo, cem]) await people(page, `3 / 6 ${en.people}`);

    // The member: no settings, no rename, no toggle, its own row only.
    assert.deepEqual(await bo.evaluate(([s, r]) => [
      document.querySelector(`[title="${s}"]`), document.querySelector(`[title="${r}"]`), document.querySelector('.stats-toggle'),
      Array.from(document.querySelectorAll('.stats tbody .nm')).map((e) => e.textContent),
    ], [en.roomSettings, en.rename]), [null, null, null, ['Bo']]);
    // The owner shows the others.
    await owner.locator('.stats-toggle').click();
    await owner.waitForFunction(() => document.querySelectorAll('.stats tbody tr').length === 3, null, WAIT);
    assert.equal(await owner.locator('.stats-toggle').innerText(), en.onlyMe);
    await shot(owner, 'owner');
    await shot(bo, 'member');

    // Rename: Enter sends one request, Escape none.
    const renames = () => h.dev.log.all().filter((r) => r.path.endsWith('/rename')).map((r) => JSON.parse(r.body).title as string);
    h.dev.log.clear();
    await owner.locator(`[title="${en.rename}"]`).click();
    await owner.locator('input.title-edit').fill('Lounge');
    await owner.keyboard.press('Enter');
    await bo.waitForFunction(() => document.querySelector('.room-head h1')?.textContent === 'Lounge', null, WAIT);
    await owner.locator(`[title="${en.rename}"]`).click();
    await owner.locator('input.title-edit').fill('Not this');
    await owner.keyboard.press('Escape');
    assert.equal(await owner.locator('.room-head h1').innerText(), 'Lounge');
    await owner.locator(`[title="${en.rename}"]`).click();
    await owner.locator('input.title-edit').fill('Hall');
    await owner.locator('.invite-text').click();
    await bo.waitForFunction(() => document.querySelector('.room-head h1')?.textContent === 'Hall', null, WAIT);
    assert.deepEqual(renames(), ['Lounge', 'Hall']);

    // A new push-to-talk key: keys without a name and Escape change nothing.
    const kbd = () => bo.locator('.controls .kbd').innerText();
    const keyButton = bo.locator('.controls > .btn:not(.compact):not(.danger)');
    await bo.locator(`.controls .btn.compact[title="${en.pttOff}"]`).click();
    await bo.locator('.controls .kbd').waitFor(WAIT);
    assert.equal(await kbd(), 'F8');
    await keyButton.click();
    await bo.locator('.controls .btn.listening').waitFor(WAIT);
    for (const key of ['Enter', 'ArrowUp', 'ArrowLeft']) await bo.keyboard.press(key);
    assert.equal(await bo.locator('.controls .btn.listening').count(), 1);
    await bo.keyboard.press('Escape');
    await bo.locator('.controls .btn.listening').waitFor({ state: 'detached', ...WAIT });
    assert.equal(await kbd(), 'F8');
    for (const [key, name] of [['F9', 'F9'], ['ShiftLeft', 'Shift']] as const) {
      await keyButton.click();
      await bo.locator('.controls .btn.listening').waitFor(WAIT);
      await bo.keyboard.press(key);
      await bo.waitForFunction((want) => document.querySelector('.controls .kbd')?.textContent === want, name, WAIT);
      assert.equal(await bo.locator('.controls .btn.listening').count(), 0);
    }
    assert.equal(await bo.evaluate(() => localStorage.getItem('tw.pttKey')), '"Shift"');

    // The owner's settings of a room that is not persistent.
    await owner.locator(`[title="${en.roomSettings}"]`).click();
    await owner.locator('.modal [role="switch"][aria-checked="false"]').waitFor(WAIT);
    assert.equal(await owner.locator('.modal .field.locked input').isDisabled(), true);
    await shot(owner, 'settings-plain');
    for (const page of [owner, bo, cem]) await page.close();
  });

  it('counts a persistent room without a size; its owner sets the message of the day, bans and unbans', async () => {
    const owner = await person('Ada');
    const code = await enter(owner, null, 'Keep');
    await owner.locator(`[title="${en.roomSettings}"]`).click();
    await owner.locator('.modal [role="switch"]').press('Enter');
    await toast(owner, en.persistentOn);
    await owner.locator('.modal [role="switch"][aria-checked="true"]').waitFor(WAIT);
    const others = [];
    for (const name of ['Bo', 'Cem', 'Dara']) {
      const page = await person(name);
      await enter(page, code);
      others.push(page);
    }
    for (const page of [owner, ...others]) await people(page, `4 ${en.people}`);
    assert.equal(await owner.locator('.room-head .badge.persistent').getAttribute('title'), en.persistentRoom);

    // The message of the day: saved once changed, then the button rests.
    const input = owner.locator('.modal .field input');
    await input.fill('  Be kind  ');
    await owner.locator('.modal .motd-save').click();
    await toast(owner, en.motdSaved);
    await owner.waitForFunction(() => (document.querySelector('.modal .motd-save') as HTMLButtonElement).disabled, null, WAIT);
    assert.ok(h.dev.log.all().some((r) => r.path.endsWith('/motd') && JSON.parse(r.body).text === 'Be kind'));

    // A ban from the peer menu, then its lifting from the dialog.
    await owner.locator('.modal-actions .btn', { hasText: en.close }).click();
    await owner.locator('.modal').waitFor({ state: 'detached', ...WAIT });
    await owner.locator('.sidebar .members .m-row', { hasText: 'Dara' }).click({ button: 'right' });
    await owner.locator('.menu.ctx').getByRole('menuitem', { name: en.ban, exact: true }).click();
    await people(owner, `3 ${en.people}`);
    await owner.locator(`[title="${en.roomSettings}"]`).click();
    await owner.locator('.modal .ban-list li').waitFor(WAIT);
    await shot(owner, 'settings-persistent');
    await owner.locator('.modal .ban-list li button').click();
    await toast(owner, en.unbanned);
    await owner.locator('.modal .ban-list').waitFor({ state: 'detached', ...WAIT });
    assert.ok(h.dev.log.all().some((r) => r.path.endsWith('/unban')));
    for (const page of [owner, ...others]) await page.close();
  });

  it('keeps the settings and the room on screen when the service answers persistence with fields of the wrong type', async () => {
    const owner = await person('Ada');
    const faults: string[] = [];
    owner.on('pageerror', (e) => faults.push(e.message));
    await enter(owner, null, 'Odd');
    await owner.route(/\/api\/rooms\/[^/]+\/persist$/, (r) =>
      r.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ persistent: true, motd: 5, persistentUntil: { d: 1 }, max: 'all', sfx: 'none', audio: 7 }) }));
    await owner.locator(`[title="${en.roomSettings}"]`).click();
    await owner.locator('.modal [role="switch"]').press('Enter');
    await toast(owner, en.persistentOn);
    await owner.locator('.modal [role="switch"][aria-checked="true"]').waitFor(WAIT);
    // Opened again, the dialog draws from what the reply left.
    await owner.locator('.modal-actions .btn', { hasText: en.close }).click();
    await owner.locator('.modal').waitFor({ state: 'detached', ...WAIT });
    await owner.locator(`[title="${en.roomSettings}"]`).click();
    await owner.locator('.modal [role="switch"][aria-checked="true"]').waitFor(WAIT);
    await owner.locator('.modal .field input').fill('still typing');
    assert.equal(await owner.locator('.modal .field input').inputValue(), 'still typing');
    assert.equal(await owner.locator('.shell[data-view="room"] .invite-code').count(), 1, 'the room screen stays');
    assert.equal(await owner.locator('.screen-failed').count(), 0);
    assert.deepEqual(faults, []);
    await shot(owner, 'settings-odd-reply');
    await owner.close();
  });

  it('draws every tone of the statistics at its bounds, and the dash of an unmeasured value', async () => {
    const page = await person('Ada');
    await page.goto(`${new URL(page.url()).origin}/?fixture=stats`);
    await page.locator('.stats-toggle').click();
    await page.waitForFunction(() => document.querySelectorAll('.stats tbody tr').length === 4, null, WAIT);
    const tones = await page.evaluate(() => Array.from(document.querySelectorAll('.stats tbody tr')).map((tr) =>
      Array.from(tr.querySelectorAll('td')).slice(2, 5).map((td) => `${td.querySelector('.v')!.className} ${td.textContent}`)));
    assert.deepEqual(tones, [
      ['v ok ic 79 ms', 'v ok ic 0.9%', 'v ok ic 19.9 ms'],
      ['v warn ic 80 ms', 'v warn ic 1%', 'v warn ic 20 ms'],
      ['v bad ic 160 ms', 'v bad ic 5%', 'v bad ic 50 ms'],
      ['v dim ic —', 'v dim ic —', 'v dim ic —'],
    ]);
    const colours = await page.evaluate(() => ['ok', 'warn', 'bad', 'dim'].map((tone) => getComputedStyle(document.querySelector(`.stats .v.${tone}`)!).color));
    assert.equal(new Set(colours).size, 4, `each tone has its own colour: ${colours}`);
    await page.locator('.stats-card').screenshot({ path: join(ARTIFACTS, 'room', 'stats-tones-chromium.png') });
    await page.close();
  });

  it('narrows the Turkish control bar at the window\'s default size', async () => {
    const page = await person('Ada', { 'tw.lang': '"tr"' }, { width: 1280, height: 820 });
    await enter(page, null);
    const labels = await page.evaluate(() => Array.from(document.querySelectorAll('.controls .btn.compact .lbl')).map((l) => getComputedStyle(l).display));
    assert.ok(labels.length >= 3 && labels.every((d) => d === 'none'), JSON.stringify(labels));
    assert.equal(await page.locator('.controls .btn.danger').innerText(), 'Ayrıl');
    await page.locator('.controls').screenshot({ path: join(ARTIFACTS, 'room', 'controls-compact-tr-chromium.png') });
    await shot(page, 'room-tr');
    await page.close();
  });
});
