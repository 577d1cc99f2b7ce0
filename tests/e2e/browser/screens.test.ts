import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { onHome, useJourney, WAIT, type Lang, type Person } from '../lib/journey.ts';
import { verifiedAccount } from '../lib/verifiedAccount.ts';

// What a person meets on the screens of the built interface, each through the screens alone:
// the dialogs that belong to whoever is signed in, and what the screens say when something fails.

describe('the screens as a person meets them, in Chromium', () => {
  const journey = useJourney('screens');
  const { shot } = journey;

  /** A new person who goes on from the welcome screen as a guest. */
  async function guest(name: string, lang: Lang = 'en'): Promise<Person> {
    const who = await journey.arrive(name, lang);
    await who.page.getByRole('button', { name: who.t.continueGuest }).click();
    await onHome(who);
    return who;
  }
  const welcome = (who: Person) => who.page.locator('.shell[data-view="welcome"]').waitFor(WAIT);
  const openSettings = (who: Person) => who.page.locator(`.topbar button[title="${who.t.settings}"]`).click();
  const settings = (who: Person) => who.page.locator('.modal.settings');

  it('settings closes with the guest mode it was opened in, and with the account it showed', async () => {
    const ada = await guest('Ada');
    await openSettings(ada);
    await settings(ada).locator('.account-card').getByText(ada.t.guestHint).waitFor(WAIT);
    await settings(ada).getByRole('button', { name: ada.t.leaveGuest }).click();
    await welcome(ada);
    await settings(ada).waitFor({ state: 'detached', ...WAIT });

    const account = await verifiedAccount(journey.dev.api, { email: 'settings.screens@example.test', password: 'settings screens passphrase', displayName: 'Ada Screens' });
    await ada.page.locator('.welcome-form').getByLabel(ada.t.email).fill(account.email);
    await ada.page.locator('.welcome-form').getByLabel(ada.t.password).fill(account.password);
    await ada.page.locator('.welcome-form button[type="submit"]').click();
    await onHome(ada);
    await openSettings(ada);
    await settings(ada).locator('.account-card').getByText(account.email).waitFor(WAIT);
    await settings(ada).getByRole('button', { name: ada.t.signOut }).click();
    await welcome(ada);
    await settings(ada).waitFor({ state: 'detached', ...WAIT });
    assert.equal(await ada.page.locator('.modal-backdrop').count(), 0);
    await shot(ada, 'signed-out-from-settings');
  });
});
