import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { fill } from '../../../web/src/i18n/fill.ts';
import { inRoom, joinByCode, onHome, openRoom, peopleCount, toastShows, useJourney, WAIT, type Lang, type Person } from '../lib/journey.ts';
import { befriend, PEOPLE_PASSWORD, signedUpPerson } from '../lib/people.ts';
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
  /** A new person who signs in on the welcome screen. */
  async function signedIn(name: string, email: string, password = PEOPLE_PASSWORD): Promise<Person> {
    const who = await journey.arrive(name, 'en');
    await who.page.locator('.welcome-form').getByLabel(who.t.email).fill(email);
    await who.page.locator('.welcome-form').getByLabel(who.t.password).fill(password);
    await who.page.locator('.welcome-form button[type="submit"]').click();
    await onHome(who);
    return who;
  }
  const rail = (who: Person) => who.page.locator('.friends-rail');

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
  it('"Add friend" on someone already asked says so, and the member menu then says the request waits', async () => {
    const [adaAccount, boAccount] = await Promise.all([signedUpPerson(journey.dev.api, 'Ada', 'asks'), signedUpPerson(journey.dev.api, 'Bo', 'asked')]);
    const ada = await signedIn('Ada', adaAccount.email);
    const bo = await signedIn('Bo', boAccount.email);
    // Ada asks Bo from the friends rail, then meets Bo in a room.
    await ada.page.locator('.topbar .topnav.side button', { hasText: ada.t.friends }).click();
    await rail(ada).getByPlaceholder(ada.t.findPlaceholder).fill(boAccount.handle);
    await rail(ada).getByRole('button', { name: ada.t.search }).click();
    const sent = toastShows(ada, ada.t.requestSent);
    await rail(ada).getByRole('button', { name: ada.t.sendRequest }).click();
    await sent;
    const code = await openRoom(ada, 'Asked');
    await joinByCode(bo, code);
    await inRoom(bo);
    await peopleCount(ada, '2 / 6');

    // The member menu still offers the request; the service refuses it as sent before, and says so.
    const boRow = ada.page.locator('.sidebar .m-row', { hasText: 'Bo' });
    await boRow.click({ button: 'right' });
    const refused = toastShows(ada, ada.t.errAlreadyRequested);
    await ada.page.locator('.menu.ctx button', { hasText: ada.t.addFriendCtx }).click();
    await refused;
    await boRow.click({ button: 'right' });
    const waiting = ada.page.locator('.menu.ctx button', { hasText: ada.t.errAlreadyRequested });
    await waiting.waitFor(WAIT);
    assert.equal(await waiting.isDisabled(), true);
    assert.equal(await ada.page.locator('.menu.ctx button', { hasText: ada.t.addFriendCtx }).count(), 0);
    await shot(ada, 'member-menu-asked');
  });

  it('a message from a friend who has just signed in for the first time arrives readable, with its toast', async () => {
    const [adaAccount, cyAccount] = await Promise.all([signedUpPerson(journey.dev.api, 'Ada', 'reads'), signedUpPerson(journey.dev.api, 'Cy', 'new')]);
    await befriend(journey.dev.api, adaAccount, cyAccount);
    // Ada is signed in and knows Cy as a friend without a key: Cy has never signed in.
    const ada = await signedIn('Ada', adaAccount.email);
    await rail(ada).locator('li.friend', { hasText: 'Cy' }).waitFor(WAIT);
    // Cy signs in for the first time and writes at once, before Ada's friend list is fetched again.
    const cy = await signedIn('Cy', cyAccount.email);
    await rail(cy).locator('li.friend', { hasText: 'Ada' }).click();
    const told = toastShows(ada, fill(ada.t.dmFrom, { n: 'Cy', m: 'hello, I am new here' }));
    await cy.page.locator('.dm-compose input').fill('hello, I am new here');
    await cy.page.locator('.dm-compose input').press('Enter');
    await told;
    await ada.page.locator('.topbar .tab .tab-main', { hasText: 'Cy' }).click();
    await ada.page.locator('.dm-log .dm-bubble', { hasText: 'hello, I am new here' }).waitFor(WAIT);
    await shot(ada, 'first-message-read');
  });
});
