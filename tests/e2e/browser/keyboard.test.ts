import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { fill } from '../../../web/src/i18n/fill.ts';
import { inRoom, joinByCode, leaveRoom, onHome, openRoom, peopleCount, useJourney, WAIT, type Person } from '../lib/journey.ts';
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
    await page.locator('.modal.confirm').getByText(fill(t.deepLinkConfirm, { c: 'ABCDEF-GHJKMNPQ' })).waitFor(WAIT);
    const answer = await focused(page);
    assert.deepEqual([answer.text, answer.inside], [t.join, 'modal confirm']);
    assert.notEqual(answer.outline, 'none', 'the focused answer shows a focus ring');
    const round = [];
    for (const key of ['Tab', 'Tab', 'Shift+Tab', 'Shift+Tab']) {
      await page.keyboard.press(key);
      const now = await focused(page);
      round.push(`${now.text}@${now.inside}`);
    }
    assert.deepEqual(round, [`${t.cancel}@modal confirm`, `${t.join}@modal confirm`, `${t.cancel}@modal confirm`, `${t.join}@modal confirm`]);
    await shot(ada, 'confirmation');
    await page.keyboard.press('Escape');
    await page.locator('.modal.confirm').waitFor({ state: 'detached', ...WAIT });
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
