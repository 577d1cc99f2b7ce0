import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { SAID, systemLine } from '../lib/said.ts';
import { verifiedAccount } from '../lib/verifiedAccount.ts';
import {
  chatSays,
  hears,
  hearsNobody,
  inRoom,
  joinByCode,
  onHome,
  openRoom,
  peopleCount,
  toastSays,
  useJourney,
  WAIT,
  type Lang,
  type Person,
} from '../lib/journey.ts';

// An owner, signed in and speaking Turkish, makes a room persistent and sets its message of the
// day; a member, signed in and speaking English, joins, is made admin and back, is muted and then
// banned, and sees each of these on their own screen.

const MOTD = 'Hoş geldiniz, kibar olun';

describe('an owner moderates a member through the screens', () => {
  const journey = useJourney('moderation');
  const { shot } = journey;

  /** A person with a verified account who signs in on the welcome screen. */
  async function signedIn(name: string, lang: Lang): Promise<Person> {
    const account = await verifiedAccount(journey.dev.api, {
      email: `${name.toLowerCase()}.moderation@example.test`,
      password: `${name} moderation passphrase`,
      displayName: name,
    });
    const who = await journey.arrive(name, lang);
    await who.page.locator('.welcome input[type=email]').fill(account.email);
    await who.page.locator('.welcome input[type=password]').fill(account.password);
    await who.page.locator('.welcome button[type=submit]').click();
    await onHome(who);
    return who;
  }

  const menu = (page: Page) => page.locator('.menu.ctx');
  /** The owner's menu on a member, by a right click on the member in the sidebar. */
  async function peerMenu(owner: Person, member: Person): Promise<string[]> {
    await owner.page.locator('.sidebar .members .m-row', { hasText: member.name }).click({ button: 'right' });
    await menu(owner.page).waitFor(WAIT);
    return menu(owner.page).locator('button').allInnerTexts();
  }
  const choose = (who: Person, label: string) => menu(who.page).getByRole('menuitem', { name: label, exact: true }).click();
  /** The person's own row of the room's table. */
  const ownRow = (who: Person) => who.page.locator('table.stats tr', { has: who.page.locator('.you') });

  it('makes the room persistent with a message, then mutes and bans a member who cannot come back', async () => {
    const [ece, max] = await Promise.all([signedIn('Ece', 'tr'), signedIn('Max', 'en')]);
    const code = await openRoom(ece, 'Kulüp');

    // Persistence and the message of the day, in the room settings.
    const et = SAID.tr;
    await ece.page.getByTitle(et.roomSettings, { exact: true }).click();
    await ece.page.getByRole('switch', { name: et.persistentRoom }).click();
    await toastSays(ece, et.persistentOn);
    await ece.page.getByLabel(et.motd).fill(MOTD);
    await ece.page.getByRole('button', { name: et.motdSave }).click();
    await toastSays(ece, et.motdSaved);
    await shot(ece, 'settings');
    await ece.page.locator('.modal-actions .btn', { hasText: et.close }).click();
    await ece.page.locator('.room-head .badge.persistent').waitFor(WAIT);

    // The member joins and is greeted by the message; a persistent room has no size.
    const mt = SAID.en;
    await joinByCode(max, code);
    await inRoom(max);
    await chatSays(max, MOTD);
    // Ece reads the arrival in Turkish, its event word translated.
    await chatSays(ece, systemLine('tr', 'Max', 'joined'));
    for (const who of [ece, max]) await peopleCount(who, '2');
    await hears(ece);
    await shot(max, 'joined');

    // The owner's menu on a signed-in member of a persistent room holds every moderation item.
    assert.deepEqual(await peerMenu(ece, max), [et.muteForMe, et.addFriendCtx, et.muteUser, et.chatOffUser, et.makeAdmin, et.kick, et.ban]);
    await shot(ece, 'peer-menu');

    // Made admin, the member sees the role and the room settings; taken back, both go.
    await choose(ece, et.makeAdmin);
    await ownRow(max).locator('.role.admin', { hasText: mt.admin }).waitFor(WAIT);
    await max.page.getByTitle(mt.roomSettings, { exact: true }).waitFor(WAIT);
    assert.ok((await peerMenu(ece, max)).includes(et.removeAdmin));
    await choose(ece, et.removeAdmin);
    await ownRow(max).locator('.role').waitFor({ state: 'detached', ...WAIT });
    await max.page.getByTitle(mt.roomSettings, { exact: true }).waitFor({ state: 'detached', ...WAIT });

    // Muted, the member is told so and is heard no more.
    await peerMenu(ece, max);
    await choose(ece, et.muteUser);
    await toastSays(max, mt.youMuted);
    await ownRow(max).locator('.badge.mod', { hasText: mt.mutedByAdmin }).waitFor(WAIT);
    await hearsNobody(ece);
    await shot(max, 'muted');

    // Banned, the member is put out of the room, and the saved room will not take them back.
    await peerMenu(ece, max);
    await choose(ece, et.ban);
    await onHome(max);
    await max.page.locator('.home .error', { hasText: mt.kicked }).waitFor(WAIT);
    await shot(max, 'removed');
    await peopleCount(ece, '1');
    await chatSays(ece, systemLine('tr', 'Max', 'left'));
    await max.page.locator('.sidebar .channel', { hasText: 'Kulüp' }).click();
    await max.page.locator('.home .error', { hasText: mt.errBanned }).waitFor(WAIT);
    await max.page.locator('.connecting-overlay').waitFor({ state: 'detached', ...WAIT });
    await shot(max, 'rejoin-refused');

    // The owner finds the member on the ban list.
    await ece.page.getByTitle(et.roomSettings, { exact: true }).click();
    await ece.page.locator('.ban-list li').waitFor(WAIT);
    assert.equal(await ece.page.locator('.ban-list li').count(), 1);
    await shot(ece, 'ban-list');
  });
});
