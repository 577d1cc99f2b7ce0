import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { fill } from '../../../web/src/i18n/fill.ts';
import { inRoom, leaveRoom, onHome, openRoom, peopleCount, toastShows, useJourney, WAIT, type Lang, type Person } from '../lib/journey.ts';

// Two people with accounts, through the screens alone: each registers and verifies with the code
// from their mail, one asks the other to be friends, they write to each other, one invites the
// other into a room, and the room they share follows the account to another browser profile.
// One person uses the interface in English, the other in Turkish.

interface Account {
  email: string;
  password: string;
  handle: string;
}

/** The newest code the devserver would have mailed to `to`: the person reading their mail. */
async function mailedCode(api: string, to: string): Promise<string> {
  const mail = (await (await fetch(`${api}/__mail`)).json()) as Array<{ to: string; purpose: string; code: string }>;
  const code = mail.filter((m) => m.to === to && m.purpose === 'verify').at(-1)?.code;
  assert.ok(code, `no verification mail to ${to}`);
  return code;
}

describe('people with accounts: friends, messages, an invitation and saved rooms that follow the account', () => {
  const journey = useJourney('accounts');
  const { shot } = journey;

  const modal = (who: Person) => who.page.locator('.account-modal');
  const field = (who: Person, label: string) => modal(who).getByLabel(label, { exact: true });
  const rail = (who: Person) => who.page.locator('.friends-rail');

  /** A new person creates an account on the welcome screen and verifies it with the mailed code. */
  async function register(name: string, lang: Lang, account: Account): Promise<Person> {
    const who = await journey.arrive(name, lang);
    const { t, page } = who;
    await page.getByRole('button', { name: t.createAccount }).click();
    await field(who, t.firstName).fill(name);
    await field(who, t.lastName).fill('Journey');
    await field(who, t.displayName).fill(name);
    await field(who, t.yourHandle).fill(account.handle);
    await field(who, t.email).fill(account.email);
    await field(who, t.password).fill(account.password);
    await field(who, t.passwordConfirm).fill(account.password);
    await shot(who, 'register');
    await modal(who).locator('form button[type="submit"]').click();
    await modal(who).getByRole('heading', { name: t.verifyTitle }).waitFor(WAIT);
    await modal(who).getByText(fill(t.codeSent, { e: account.email })).waitFor(WAIT);
    await field(who, t.verifyCode).fill(await mailedCode(journey.dev.api, account.email));
    await shot(who, 'verify');
    const greeted = toastShows(who, fill(t.welcomeBack, { n: name }));
    await modal(who).getByRole('button', { name: t.verifyAndSignIn }).click();
    await greeted;
    await page.locator('.shell[data-view="home"]').waitFor(WAIT);
    return who;
  }

  /** Opens the rail's requests through the bell, which also fetches the lists anew. */
  const requests = (who: Person) => who.page.locator('.topbar .bell').click();
  const friendRow = (who: Person, name: string) => rail(who).locator('li.friend', { hasText: name });
  const dmSays = (who: Person, text: string) => who.page.locator('.dm-log .dm-bubble', { hasText: text }).waitFor(WAIT);
  const composer = (who: Person) => who.page.locator('.dm-compose input');
  const savedRoomCodes = (who: Person) => who.page.locator('.sidebar .channel .ch-code').allInnerTexts();

  it('register, verify, befriend, write both ways, invite into a room, and find it saved in another profile', async () => {
    const adaAccount = { email: 'ada.journey@example.test', password: 'ada journey passphrase', handle: 'ada_journey' };
    const denizAccount = { email: 'deniz.journey@example.test', password: 'deniz yolculuk parolası', handle: 'deniz_journey' };
    // Both sign up at the same time, each at their own computer.
    const [ada, deniz] = await Promise.all([register('Ada', 'en', adaAccount), register('Deniz', 'tr', denizAccount)]);

    // Ada finds Deniz by username and asks; Deniz sees the request under the bell and accepts it.
    await ada.page.locator('.topbar .topnav.side button', { hasText: ada.t.friends }).click();
    await rail(ada).getByPlaceholder(ada.t.findPlaceholder).fill(denizAccount.handle);
    await rail(ada).getByRole('button', { name: ada.t.search }).click();
    await rail(ada).locator('.rail-add .fr-row', { hasText: 'Deniz' }).waitFor(WAIT);
    const sent = toastShows(ada, ada.t.requestSent);
    await rail(ada).getByRole('button', { name: ada.t.sendRequest }).click();
    await sent;

    await requests(deniz);
    await rail(deniz).locator('.fr-row', { hasText: 'Ada' }).waitFor(WAIT);
    await shot(deniz, 'request');
    await rail(deniz).getByRole('button', { name: deniz.t.accept }).click();
    await rail(deniz).getByRole('button', { name: deniz.t.allFriends }).click();
    await friendRow(deniz, 'Ada').waitFor(WAIT);

    await requests(ada);
    await rail(ada).getByText(ada.t.noRequests).waitFor(WAIT);
    await rail(ada).getByRole('button', { name: ada.t.allFriends }).click();

    // Messages both ways, end to end encrypted: Ada writes from the conversation, Deniz is told
    // by a toast, opens the conversation from its tab and answers.
    await friendRow(ada, 'Deniz').click();
    const told = toastShows(deniz, fill(deniz.t.dmFrom, { n: 'Ada', m: 'Hello Deniz, shall we talk?' }));
    await composer(ada).fill('Hello Deniz, shall we talk?');
    await composer(ada).press('Enter');
    await dmSays(ada, 'Hello Deniz, shall we talk?');
    await told;
    await deniz.page.locator('.topbar .tab .tab-main', { hasText: 'Ada' }).click();
    await dmSays(deniz, 'Hello Deniz, shall we talk?');
    await composer(deniz).fill('Tabii, bir oda aç!');
    await composer(deniz).press('Enter');
    await dmSays(ada, 'Tabii, bir oda aç!');
    await shot(deniz, 'messages');
    await shot(ada, 'messages');
    // The service carried both messages and read neither.
    const log = await journey.dev.log();
    assert.equal(log.filter((r) => r.path === '/api/dm/send').length, 2);
    const wire = JSON.stringify(log);
    for (const text of ['Hello Deniz', 'bir oda']) assert.ok(!wire.includes(text), `the service saw "${text}"`);

    // Ada opens a room and invites Deniz from their conversation.
    await ada.page.locator('.topbar .topnav button', { hasText: ada.t.lobby }).click();
    await ada.page.getByPlaceholder(ada.t.roomNamePlaceholder).fill('Study hall');
    await ada.page.locator('form.action-card button[type="submit"]', { hasText: ada.t.openRoom }).click();
    await inRoom(ada);
    const code = (await ada.page.locator('.invite-code').innerText()).trim();
    const room = code.split('-')[0]!;
    await ada.page.locator('.topbar .tab .tab-main', { hasText: 'Deniz' }).click();
    const invited = toastShows(ada, fill(ada.t.inviteSent, { n: 'Deniz' }));
    await ada.page.locator('.dm-head').getByRole('button', { name: ada.t.inviteToRoom }).click();
    await invited;

    // Deniz finds the invitation under the bell and joins.
    await requests(deniz);
    const invitation = rail(deniz).locator('.fr-row.invite', { hasText: fill(deniz.t.invitedYou, { r: room }) });
    await invitation.waitFor(WAIT);
    await shot(deniz, 'invitation');
    await invitation.getByRole('button', { name: deniz.t.joinChannel }).click();
    await inRoom(deniz);
    assert.equal((await deniz.page.locator('.invite-code').innerText()).trim(), code);
    await ada.page.locator('.topbar .topnav button', { hasText: 'Study hall' }).click();
    for (const who of [ada, deniz]) await peopleCount(who, '2 / 6');

    // The room is saved for both, under its name.
    for (const who of [ada, deniz]) {
      await who.page.locator('.sidebar .channel', { hasText: 'Study hall' }).waitFor(WAIT);
      assert.deepEqual(await savedRoomCodes(who), [room], `${who.name}'s saved rooms`);
      await shot(who, 'room');
    }

    // Deniz moves to another computer: a fresh profile signs in on the welcome screen and finds
    // the saved room there; opening it joins Ada again.
    await leaveRoom(deniz);
    await peopleCount(ada, '1 / 6');
    await journey.leave(deniz);
    const again = await journey.arrive('Deniz', 'tr');
    await again.page.locator('.welcome-form').getByLabel(again.t.email).fill(denizAccount.email);
    await again.page.locator('.welcome-form').getByLabel(again.t.password).fill(denizAccount.password);
    const greeted = toastShows(again, fill(again.t.welcomeBack, { n: 'Deniz' }));
    await again.page.locator('.welcome-form button[type="submit"]').click();
    await greeted;
    const saved = again.page.locator('.sidebar .channel', { hasText: 'Study hall' });
    await saved.waitFor(WAIT);
    assert.deepEqual(await savedRoomCodes(again), [room]);
    await shot(again, 'second-profile');
    await saved.click();
    await inRoom(again);
    assert.equal((await again.page.locator('.invite-code').innerText()).trim(), code);
    for (const who of [ada, again]) await peopleCount(who, '2 / 6');
    await shot(again, 'second-profile-room');
  });
  it('a guest saves a room, creates an account, and finds the room in another browser', async () => {
    const account = { email: 'mira.journey@example.test', password: 'mira journey passphrase', handle: 'mira_journey' };
    // A guest opens a room, which saves it on this machine, and leaves.
    const mira = await journey.arrive('Mira', 'en');
    await mira.page.getByRole('button', { name: mira.t.continueGuest }).click();
    await onHome(mira);
    await mira.page.getByLabel(mira.t.guestName).fill('Mira');
    const code = await openRoom(mira, 'Reading circle');
    const room = code.split('-')[0]!;
    await leaveRoom(mira);
    assert.deepEqual(await savedRoomCodes(mira), [room]);

    // The guest signs up from the account menu and verifies; the saved room is still there.
    await mira.page.locator('.topbar .user-chip').click();
    await mira.page.locator('.menu.ctx button', { hasText: mira.t.signUp }).click();
    await field(mira, mira.t.firstName).fill('Mira');
    await field(mira, mira.t.lastName).fill('Journey');
    await field(mira, mira.t.displayName).fill('Mira');
    await field(mira, mira.t.yourHandle).fill(account.handle);
    await field(mira, mira.t.email).fill(account.email);
    await field(mira, mira.t.password).fill(account.password);
    await field(mira, mira.t.passwordConfirm).fill(account.password);
    await modal(mira).locator('form button[type="submit"]').click();
    await modal(mira).getByRole('heading', { name: mira.t.verifyTitle }).waitFor(WAIT);
    await field(mira, mira.t.verifyCode).fill(await mailedCode(journey.dev.api, account.email));
    const greeted = toastShows(mira, fill(mira.t.welcomeBack, { n: 'Mira' }));
    await modal(mira).getByRole('button', { name: mira.t.verifyAndSignIn }).click();
    await greeted;
    await mira.page.locator('.topbar .user-chip .chip-guest').waitFor({ state: 'detached', ...WAIT });
    assert.deepEqual(await savedRoomCodes(mira), [room]);
    await shot(mira, 'guest-signed-up');

    // Another browser signs in to the new account and finds the room the guest had saved.
    const elsewhere = await journey.arrive('Mira', 'tr');
    await elsewhere.page.locator('.welcome-form').getByLabel(elsewhere.t.email).fill(account.email);
    await elsewhere.page.locator('.welcome-form').getByLabel(elsewhere.t.password).fill(account.password);
    await elsewhere.page.locator('.welcome-form button[type="submit"]').click();
    const saved = elsewhere.page.locator('.sidebar .channel', { hasText: 'Reading circle' });
    await saved.waitFor(WAIT);
    assert.deepEqual(await savedRoomCodes(elsewhere), [room]);
    await shot(elsewhere, 'guest-room-elsewhere');
    await saved.click();
    await inRoom(elsewhere);
    assert.equal((await elsewhere.page.locator('.invite-code').innerText()).trim(), code);
  });
});
