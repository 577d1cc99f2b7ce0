import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { fill } from '../../../web/src/i18n/fill.ts';
import { inRoom, joinByCode, onHome, openRoom, peopleCount, toastShows, useJourney, WAIT, type Lang, type Person } from '../lib/journey.ts';
import { befriend, PEOPLE_PASSWORD, signedUpPerson } from '../lib/people.ts';
import { verifiedAccount } from '../lib/verifiedAccount.ts';

/** A picture of one pixel. */
const PNG_1PX = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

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
  it('Escape closes the enlarged share and the picture view, and full screen shows the share without playback controls', async () => {
    const ada = await guest('Ada');
    await ada.page.getByLabel(ada.t.guestName).fill('Ada');
    await openRoom(ada, 'Views');
    const { page, t } = ada;
    await page.getByTitle(t.shareScreen).click();
    const tile = page.locator('.share-tile').first();
    await tile.waitFor(WAIT);
    await tile.click();
    await page.locator('.share-overlay').waitFor(WAIT);
    await page.keyboard.press('Escape');
    await page.locator('.share-overlay').waitFor({ state: 'detached', ...WAIT });

    await tile.click();
    await page.locator(`.share-bar [title="${t.fullscreen}"]`).click();
    await page.waitForFunction(() => document.fullscreenElement !== null, null, WAIT);
    const full = await page.evaluate(() => ({ tag: document.fullscreenElement!.tagName, cls: document.fullscreenElement!.className, videos: document.fullscreenElement!.querySelectorAll('video').length }));
    assert.deepEqual(full, { tag: 'DIV', cls: 'share-overlay', videos: 1 });
    await shot(ada, 'share-full-screen');
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForFunction(() => document.fullscreenElement === null, null, WAIT);
    await page.locator(`.share-bar [title="${t.close}"]`).click();
    await page.getByTitle(t.shareStop).click();

    // A picture sent in the chat opens large; Escape closes it.
    await page.locator('.chat input[type="file"]').setInputFiles({ name: 'dot.png', mimeType: 'image/png', buffer: Buffer.from(PNG_1PX, 'base64') });
    await page.locator('.chat .log img.chat-img').click();
    await page.locator('.lightbox').waitFor(WAIT);
    await page.keyboard.press('Escape');
    await page.locator('.lightbox').waitFor({ state: 'detached', ...WAIT });
  });
  it('the noise gate: its mark sits over the slider position that sets it, in both themes, with the interface\'s own "off" box', async () => {
    const ada = await guest('Ada');
    const { page, t } = ada;
    await openSettings(ada);
    const slider = settings(ada).locator('.gate-slider input[type="range"]');
    const mark = settings(ada).locator('.gate-meter > b');
    for (const theme of [t.themeDark, t.themeLight]) {
      await settings(ada).getByRole('radio', { name: theme }).click();
      // Clicking the slider right under the mark chooses the threshold the mark shows.
      for (const db of [-70, -48, -20]) {
        await slider.fill(String(db));
        const at = (await mark.boundingBox())!;
        const track = (await slider.boundingBox())!;
        await slider.fill(String(db === -48 ? -60 : -48));
        await page.mouse.click(at.x + at.width / 2, track.y + track.height / 2);
        assert.ok(Math.abs(Number(await slider.inputValue()) - db) <= 1, `${theme}: the mark of ${db} dB lies over ${await slider.inputValue()} dB`);
      }
      const colours = await settings(ada).locator('.gate-meter').evaluate((meter) => {
        const card = meter.closest('.set-card')!;
        return [getComputedStyle(meter).backgroundColor, getComputedStyle(card).backgroundColor];
      });
      assert.notEqual(colours[0], colours[1], `${theme}: the meter's track stands out of its card`);
      await shot(ada, `noise-gate-${theme === t.themeDark ? 'dark' : 'light'}`);
    }
    // "Off" is the interface's check box, level with its word, and still a checkbox for the keyboard.
    const off = settings(ada).locator('.gate-off');
    const [box, label] = [(await off.locator('.check').boundingBox())!, (await off.boundingBox())!];
    assert.ok(Math.abs(box.y + box.height / 2 - (label.y + label.height / 2)) <= 1.5, JSON.stringify({ box, label }));
    await off.locator('input[type="checkbox"]').focus();
    await page.keyboard.press('Space');
    assert.equal(await slider.isDisabled(), true);
    assert.equal(await off.locator('.check.on').count(), 1);
  });
  it('the profile dialog shows the photo\'s last outcome alone, and says so of a file that is no picture', async () => {
    const account = await verifiedAccount(journey.dev.api, { email: 'photo.screens@example.test', password: 'photo screens passphrase', displayName: 'Ada Photo' });
    const ada = await signedIn('Ada', account.email, account.password);
    const { page, t } = ada;
    await page.locator('.topbar .topnav.side button', { hasText: t.profile }).click();
    const dialog = page.locator('.account-modal');
    const upload = async () => {
      await dialog.locator('input[type="file"]').setInputFiles({ name: 'me.png', mimeType: 'image/png', buffer: Buffer.from(PNG_1PX, 'base64') });
      await page.locator('.crop-modal img').waitFor(WAIT);
      await page.locator('.crop-modal .btn.primary').click();
      await dialog.locator('.hint.info', { hasText: t.photoSaved }).waitFor(WAIT);
    };
    const lines = () => dialog.locator('.error, .hint.info').allInnerTexts();
    await upload();
    assert.deepEqual(await lines(), [t.photoSaved]);

    // A removal that fails puts away "Photo saved."; a later success ends the failure.
    await page.route(/\/api\/me\/avatar\/delete$/, (route) => route.abort());
    await dialog.getByRole('button', { name: t.removePhoto }).click();
    await dialog.locator('.error', { hasText: t.errNetwork }).waitFor(WAIT);
    assert.deepEqual(await lines(), [t.errNetwork]);
    await shot(ada, 'photo-removal-failed');
    await page.unroute(/\/api\/me\/avatar\/delete$/);
    await upload();
    assert.deepEqual(await lines(), [t.photoSaved]);

    // A file that is no picture opens no crop dialog and says which pictures are taken.
    await dialog.locator('input[type="file"]').setInputFiles({ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('not a picture') });
    await dialog.locator('.error', { hasText: t.photoHintShort }).waitFor(WAIT);
    assert.equal(await page.locator('.crop-modal').count(), 0);
    // One that claims to be a picture but cannot be read closes the crop dialog with the same word.
    await page.locator('.crop-modal').waitFor({ state: 'detached', ...WAIT });
    await dialog.locator('input[type="file"]').setInputFiles({ name: 'broken.png', mimeType: 'image/png', buffer: Buffer.from('not a picture either') });
    await dialog.locator('.error', { hasText: t.photoHintShort }).waitFor(WAIT);
    await page.locator('.crop-modal').waitFor({ state: 'detached', ...WAIT });
    await shot(ada, 'photo-not-a-picture');
  });
  it('a conversation keeps each friend\'s draft while the person moves between friends, and sends it to that friend alone', async () => {
    const [adaAccount, boAccount, cyAccount] = await Promise.all(['Ada', 'Bo', 'Cy'].map((name) => signedUpPerson(journey.dev.api, name, 'drafts')));
    await befriend(journey.dev.api, adaAccount!, boAccount!);
    await befriend(journey.dev.api, adaAccount!, cyAccount!);
    // Bo is signed in first, so that Ada's first look at her friends finds him online: the rail
    // would otherwise show it only at its next round, 20 s on.
    const bo = await signedIn('Bo', boAccount!.email);
    const ada = await signedIn('Ada', adaAccount!.email);
    const composer = ada.page.locator('.dm-compose input');
    const talkTo = async (name: string) => {
      await rail(ada).locator('li.friend', { hasText: name }).click();
      await ada.page.locator('.dm-head', { hasText: name }).waitFor(WAIT);
    };
    await talkTo('Bo');
    await composer.fill('half a thought for Bo');
    await talkTo('Cy');
    assert.equal(await composer.inputValue(), '');
    await composer.fill('and one for Cy');
    await talkTo('Bo');
    assert.equal(await composer.inputValue(), 'half a thought for Bo');
    await talkTo('Cy');
    assert.equal(await composer.inputValue(), 'and one for Cy');
    // The lock keeps apart from "E2EE" in the head.
    assert.equal(await ada.page.locator('.dm-head .badge.e2ee').evaluate((el) => getComputedStyle(el).columnGap), '5px');
    await shot(ada, 'draft-kept');

    // With Bo online, the room's invite menu shows Bo's avatar circle apart from the menu.
    await rail(ada).locator('li.friend.online', { hasText: 'Bo' }).waitFor(WAIT);
    await ada.page.locator('.topbar .topnav button', { hasText: ada.t.lobby }).click();
    await openRoom(ada, 'Drafts');
    await ada.page.getByRole('button', { name: ada.t.inviteFriend }).click();
    const avatar = ada.page.locator('.invite-menu button .av').first();
    await avatar.waitFor(WAIT);
    const [circle, menu] = await avatar.evaluate((el) => [getComputedStyle(el).backgroundColor, getComputedStyle(el.closest('.invite-menu')!).backgroundColor]);
    assert.notEqual(circle, menu);
    await shot(ada, 'invite-menu');
    await journey.leave(bo);
  });
  it('an unverified sign-in whose code the service refuses to send still names the address the code is for', async () => {
    const email = 'unverified.screens@example.test';
    const password = 'unverified screens passphrase';
    const registered = await fetch(`${journey.dev.api}/api/auth/register`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ email, password, displayName: 'Una', firstName: 'Una', lastName: 'Screens' }),
    });
    assert.equal(registered.status, 200);
    const una = await journey.arrive('Una', 'en');
    const { page, t } = una;
    await page.route(/\/api\/auth\/resend$/, (route) => route.fulfill({ status: 429, contentType: 'application/json', body: JSON.stringify({ error: 'too_many_codes' }) }));
    await page.locator('.welcome-form').getByLabel(t.email).fill(email);
    await page.locator('.welcome-form').getByLabel(t.password).fill(password);
    await page.locator('.welcome-form button[type="submit"]').click();
    const dialog = page.locator('.account-modal');
    await dialog.getByLabel(t.email, { exact: true }).fill(email);
    await dialog.getByLabel(t.password, { exact: true }).fill(password);
    await dialog.locator('form button[type="submit"]').click();
    await dialog.getByRole('heading', { name: t.verifyTitle }).waitFor(WAIT);
    await dialog.locator('.error', { hasText: t.errTooMany }).waitFor(WAIT);
    assert.equal((await dialog.locator('.lead').innerText()).trim(), email);
    await shot(una, 'verify-code-refused');
  });
  it('the home cards, the room\'s chat row, statistics, select list and effects panel are drawn as their parts say', async () => {
    const ada = await guest('Ada');
    const { page, t } = ada;
    await page.getByLabel(t.guestName).fill('Ada');
    const style = (selector: string, property: string) => page.locator(selector).first().evaluate((el, p) => getComputedStyle(el).getPropertyValue(p), property);
    assert.equal(await style('.home .action-card h2', 'font-size'), '18px');
    await openRoom(ada, 'Looks');
    // The chat row: icon buttons 0 12px, the send button 0 18px.
    assert.deepEqual(
      [await style(`.chat form button[title="${t.attach}"]`, 'padding'), await style('.chat form button[type="submit"]', 'padding')],
      ['0px 12px', '0px 18px'],
    );
    // The own statistics row reads "Ada (you)".
    assert.match((await page.locator('.stats td.name', { has: page.locator('.you') }).textContent()) ?? '', /^AD?Ada \(you\)/);
    // A select list lies above a context menu: 70 over 60.
    await openSettings(ada);
    await settings(ada).locator(`.select-btn[aria-label="${t.micDevice}"]`).click();
    assert.equal(await style('.select-menu', 'z-index'), '70');
    await settings(ada).locator(`.select-btn[aria-label="${t.micDevice}"]`).click();
    await page.locator('.select-menu').waitFor({ state: 'detached', ...WAIT });
    await settings(ada).getByRole('radio', { name: t.themeLight }).click();
    await page.keyboard.press('Escape');
    await settings(ada).waitFor({ state: 'detached', ...WAIT });
    // The effects panel's upload keeps its dashed border in the light theme.
    await page.locator(`.controls button[title="${t.effects}"]`).click();
    assert.equal(await style('.effects-panel .upload', 'border-top-style'), 'dashed');
    await shot(ada, 'room-light-effects');
  });
});
