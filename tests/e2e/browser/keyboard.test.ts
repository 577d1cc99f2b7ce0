import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { inRoom, joinByCode, leaveRoom, onHome, openRoom, peopleCount, useJourney, WAIT, type Person } from '../lib/journey.ts';
import { befriend, callApi, PEOPLE_PASSWORD, signedUpPerson } from '../lib/people.ts';
import { SAID } from '../lib/said.ts';
import { secondLaunch, withShellLinks } from '../lib/shellStandIn.ts';

// The interface from the keyboard alone, as its controls promise by their roles: menus opened by
// Enter, Shift+F10 or the menu key take the focus onto their items, the select answers the arrow
// keys, and the dialogs take the focus in and hold it until they close.

/** Text, role and place of the focused element. */
const focused = (page: Page) =>
  page.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    return {
      text: el?.textContent?.trim() ?? '',
      role: el?.getAttribute('role') ?? el?.tagName.toLowerCase() ?? '',
      inMenu: !!el?.closest('.menu.ctx'),
      inside: el?.closest('.modal')?.className ?? null,
      outline: el ? getComputedStyle(el).outlineStyle : 'none',
    };
  });

describe('the interface from the keyboard, in Chromium', () => {
  const journey = useJourney('keyboard');
  const { shot } = journey;

  /** A guest named `name` on the home screen; the page takes links as the desktop shell hands them on. */
  async function guest(name: string): Promise<Person> {
    const who = await journey.arrive(name, 'en');
    await withShellLinks(who.page);
    await who.page.reload();
    await who.page.getByRole('button', { name: who.t.continueGuest }).click();
    await onHome(who);
    await who.page.getByLabel(who.t.guestName).fill(name);
    return who;
  }
  /** Presses Tab `times` times and says which dialog held the focus after each press. */
  async function tabRound(page: Page, times: number, shift = false): Promise<Array<string | null>> {
    const seen: Array<string | null> = [];
    for (let i = 0; i < times; i++) {
      await page.keyboard.press(shift ? 'Shift+Tab' : 'Tab');
      seen.push((await focused(page)).inside);
    }
    return seen;
  }

  it('opens menus into their items, chooses in a select by the arrow keys, and holds the focus in the dialogs', async () => {
    const ada = await guest('Ada');
    const { page, t } = ada;

    // The account menu from Enter on its chip: the focus is on its first item, the arrows and Tab
    // go through the items, Escape gives the focus back to the chip.
    await page.locator('.topbar .user-chip').focus();
    await page.keyboard.press('Enter');
    await page.locator('.menu.ctx').waitFor(WAIT);
    assert.deepEqual([(await focused(page)).text, (await focused(page)).role], [t.signIn, 'menuitem']);
    await page.keyboard.press('ArrowDown');
    assert.equal((await focused(page)).text, t.signUp);
    await page.keyboard.press('Tab');
    assert.equal((await focused(page)).text, t.settings);
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    assert.equal((await focused(page)).text, t.signIn);
    await shot(ada, 'account-menu');
    await page.keyboard.press('Escape');
    await page.locator('.menu.ctx').waitFor({ state: 'detached', ...WAIT });
    assert.ok(await page.locator('.topbar .user-chip').evaluate((el) => el === document.activeElement), 'the focus is back on the chip');

    // A saved room's menu from Shift+F10 and from the menu key, on the focused row.
    await openRoom(ada, 'Keys');
    await leaveRoom(ada);
    const row = page.locator('.sidebar .channel', { hasText: 'Keys' });
    for (const key of ['Shift+F10', 'ContextMenu']) {
      await row.focus();
      await page.keyboard.press(key);
      await page.locator('.menu.ctx').waitFor(WAIT);
      const at = await focused(page);
      assert.deepEqual([at.text, at.inMenu], [t.join, true], `the menu from ${key}`);
      await page.keyboard.press('End');
      assert.equal((await focused(page)).text, t.forget);
      await page.keyboard.press('Escape');
      await page.locator('.menu.ctx').waitFor({ state: 'detached', ...WAIT });
      assert.ok(await row.evaluate((el) => el === document.activeElement), `the focus is back on the row after ${key}`);
    }

    // Settings takes the focus in and Tab goes round inside it; the microphone is chosen by the arrow keys.
    await page.locator(`.topbar button[title="${t.settings}"]`).click();
    await page.locator('.modal.settings').waitFor(WAIT);
    await page.waitForFunction(() => document.activeElement?.closest('.modal.settings') !== null, null, WAIT);
    assert.deepEqual(new Set(await tabRound(page, 40)), new Set(['modal settings']));
    assert.deepEqual(new Set(await tabRound(page, 5, true)), new Set(['modal settings']));
    const select = page.locator(`.modal.settings .select-btn[aria-label="${t.micDevice}"]`);
    await select.focus();
    await page.keyboard.press('ArrowDown');
    await page.locator('.select-menu[role="listbox"]').waitFor(WAIT);
    assert.deepEqual([(await focused(page)).role, (await focused(page)).text], ['option', t.systemDefault]);
    await page.keyboard.press('ArrowDown');
    const picked = (await focused(page)).text;
    assert.notEqual(picked, t.systemDefault);
    await page.keyboard.press('Enter');
    await page.locator('.select-menu').waitFor({ state: 'detached', ...WAIT });
    assert.equal((await select.innerText()).trim(), picked);
    assert.ok(await select.evaluate((el) => el === document.activeElement), 'the focus is back on the select');
    await shot(ada, 'settings-select');
    await page.keyboard.press('Escape');
    await page.locator('.modal.settings').waitFor({ state: 'detached', ...WAIT });

    // The bug report: its text field has the focus, and Tab stays in the dialog.
    await page.locator('.sidebar .side-bug').click();
    await page.locator('.modal.report-modal').waitFor(WAIT);
    assert.equal((await focused(page)).role, 'textarea');
    assert.deepEqual(new Set(await tabRound(page, 8)), new Set(['modal report-modal']));
    await page.keyboard.press('Escape');
    await page.locator('.modal.report-modal').waitFor({ state: 'detached', ...WAIT });

    // A confirmation (a link to a room, handed on by a second launch): its answer has the focus,
    // marked by a ring, and Tab goes between its two buttons only.
    await secondLaunch(page, 'parlune://join/ABCDEF-GHJKMNPQ');
    await page.locator('.modal.confirm').getByText(SAID.en.deepLinkConfirm('ABCDEF-GHJKMNPQ')).waitFor(WAIT);
    const answer = await focused(page);
    assert.deepEqual([answer.text, answer.inside], [SAID.en.join, 'modal confirm']);
    assert.notEqual(answer.outline, 'none', 'the focused answer shows a focus ring');
    const round = [];
    for (const key of ['Tab', 'Tab', 'Shift+Tab', 'Shift+Tab']) {
      await page.keyboard.press(key);
      const now = await focused(page);
      round.push(`${now.text}@${now.inside}`);
    }
    const { cancel, join } = SAID.en;
    assert.deepEqual(round, [`${cancel}@modal confirm`, `${join}@modal confirm`, `${cancel}@modal confirm`, `${join}@modal confirm`]);
    await shot(ada, 'confirmation');
    await page.keyboard.press('Escape');
    await page.locator('.modal.confirm').waitFor({ state: 'detached', ...WAIT });
  });

  /** A signed-up person signed in through the welcome screen, on the home screen. */
  async function member(name: string, lang: 'en' | 'tr' = 'en') {
    const account = await signedUpPerson(journey.dev.api, name, 'kb');
    const who = await journey.arrive(name, lang);
    await who.page.locator('.welcome input[type=email]').fill(account.email);
    await who.page.locator('.welcome input[type=password]').fill(PEOPLE_PASSWORD);
    await who.page.locator('.welcome input[type=password]').press('Enter');
    await who.page.locator('.friends-rail .rail-tabs').waitFor(WAIT);
    return { who, account };
  }
  const isFocused = (locator: ReturnType<Page['locator']>) => locator.evaluate((el) => el === document.activeElement);

  it('works the home screen, the friends rail and the settings from the keyboard alone', async () => {
    const boAccount = await signedUpPerson(journey.dev.api, 'Bo', 'kb');
    const { who: ada, account } = await member('Ada');
    const { page } = ada;
    await befriend(journey.dev.api, account, boAccount);
    // Bo's picture, as the devserver serves it: from the service's own http origin.
    const jpeg = await page.evaluate(() => {
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = 32;
      const g = canvas.getContext('2d')!;
      g.fillStyle = '#36c';
      g.fillRect(0, 0, 32, 32);
      return canvas.toDataURL('image/jpeg', 0.9).split(',')[1]!;
    });
    assert.equal((await callApi(journey.dev.api, 'POST', '/api/me/avatar', { data: jpeg }, boAccount.token)).status, 200);
    await page.reload();
    await page.locator('.friends-rail .rail-tabs').waitFor(WAIT);

    // The join card: Tab from the code goes to its button, then to the microphone choice, which Space turns.
    await page.getByPlaceholder('ABC123-DEFG4567').focus();
    await page.keyboard.press('Tab');
    assert.equal((await focused(page)).text, 'Join a room');
    await page.keyboard.press('Tab');
    const micBox = page.locator('.mic-toggle input[type=checkbox]');
    assert.ok(await isFocused(micBox), 'the microphone choice takes the focus');
    await page.keyboard.press('Space');
    assert.deepEqual([await micBox.isChecked(), await page.locator('.mic-toggle .check.on').count()], [false, 0]);
    await page.keyboard.press('Space');
    assert.deepEqual([await micBox.isChecked(), await page.locator('.mic-toggle .check.on').count()], [true, 1]);

    // The rail: Bo's row shows the picture; Tab reaches its remove button, shown while the row has
    // the focus; Space on the row opens the conversation.
    const bo = page.locator('.friends-rail ul.friends > li', { hasText: 'Bo' });
    await bo.waitFor(WAIT);
    const picture = bo.locator('img');
    await picture.waitFor(WAIT);
    await page.waitForFunction((img) => img instanceof HTMLImageElement && img.complete && img.naturalWidth === 32, await picture.elementHandle(), WAIT);
    assert.ok((await picture.getAttribute('src'))!.startsWith(`${journey.dev.api}/avatars/`));
    await bo.focus();
    await page.keyboard.press('Tab');
    const remove = bo.locator('button[title="Remove friend"]');
    assert.ok(await isFocused(remove), 'Tab goes from the row to its remove button');
    assert.ok(await remove.isVisible(), 'the remove button shows while it has the focus');
    await page.keyboard.press('Shift+Tab');
    assert.ok(await isFocused(bo), 'Shift+Tab goes back to the row');
    await page.keyboard.press('Space');
    await page.locator('.shell[data-view="dm"] form.dm-compose').waitFor(WAIT);
    await shot(ada, 'rail');

    // Settings: the theme is one radio group, one tab stop, turned by the arrow keys.
    const gear = page.locator('.topbar button[title="Settings"]');
    await gear.focus();
    await page.keyboard.press('Enter');
    await page.locator('.modal.settings').waitFor(WAIT);
    const group = page.getByRole('radiogroup', { name: 'Theme' });
    const radios = group.getByRole('radio');
    assert.deepEqual(await radios.evaluateAll((rs) => rs.map((r) => [r.textContent, r.getAttribute('aria-checked'), (r as HTMLElement).tabIndex])), [['Dark', 'true', 0], ['Light', 'false', -1]]);
    await radios.nth(0).focus();
    await page.keyboard.press('ArrowRight');
    assert.ok(await isFocused(radios.nth(1)), 'the arrow moves the focus to Light');
    await page.waitForFunction(() => document.documentElement.dataset.theme === 'light', null, WAIT);
    assert.equal(await radios.nth(1).getAttribute('aria-checked'), 'true');
    await page.keyboard.press('Tab');
    assert.equal(await group.evaluate((g) => g.contains(document.activeElement)), false, 'Tab leaves the group at once');
    await page.keyboard.press('Shift+Tab');
    assert.ok(await isFocused(radios.nth(1)), 'Shift+Tab comes back to the chosen radio');
    await page.keyboard.press('ArrowLeft');
    await page.waitForFunction(() => document.documentElement.dataset.theme !== 'light', null, WAIT);
    await page.keyboard.press('Escape');
    await page.locator('.modal.settings').waitFor({ state: 'detached', ...WAIT });

    // A saved room opens from the keyboard by Space as by Enter.
    await page.locator('.topbar').getByRole('button', { name: 'Lobby' }).click();
    await openRoom(ada, 'Keys');
    await leaveRoom(ada);
    const room = page.locator('.sidebar .channel', { hasText: 'Keys' });
    await room.focus();
    await page.keyboard.press('Space');
    await inRoom(ada);
  });

  it('a member row takes the focus: Enter opens the volume, Shift+F10 the member menu', async () => {
    const ada = await guest('Ada');
    const code = await openRoom(ada, 'Rows');
    const bo = await guest('Bo');
    await joinByCode(bo, code);
    await inRoom(bo);
    await peopleCount(ada, '2 / 6');
    const row = ada.page.locator('.sidebar .m-row', { hasText: 'Bo' });
    await row.focus();
    assert.ok(await row.evaluate((el) => el === document.activeElement), 'the member row has the focus');
    await ada.page.keyboard.press('Enter');
    await ada.page.locator('.sidebar .m-vol').waitFor(WAIT);
    await row.focus();
    await ada.page.keyboard.press('Shift+F10');
    await ada.page.locator('.menu.ctx').waitFor(WAIT);
    assert.equal((await focused(ada.page)).inMenu, true);
    await shot(ada, 'member-menu');
    await ada.page.keyboard.press('Escape');
  });
});
