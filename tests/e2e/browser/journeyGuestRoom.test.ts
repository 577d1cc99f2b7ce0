import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { en } from '../../../web/src/i18n/en.ts';
import { tr } from '../../../web/src/i18n/tr.ts';
import { SMALL_SHARES } from '../lib/devserver.ts';
import { SAID, systemLine } from '../lib/said.ts';
import { chatSays, hears, inRoom, joinByCode, leaveRoom, onHome, openRoom, peopleCount, toastSays, useJourney, WAIT, type Lang, type Person } from '../lib/journey.ts';

// Two guests meet in a room as people do, through the screens alone: one in English opens a room
// and copies its code, the other, in Turkish, types that code into the join card.

const FILE_BYTES = 2 * 1024 * 1024;

describe('two guests meet in a room through the screens', () => {
  const journey = useJourney('guest-room', { shareSize: SMALL_SHARES });
  const shot = journey.shot;

  /** A new person on the welcome screen, in their language, who goes on as a guest named `name`. */
  async function guest(name: string, lang: Lang): Promise<Person> {
    const who = await journey.arrive(name, lang);
    await who.page.getByRole('button', { name: who.t.continueGuest }).click();
    await onHome(who);
    await who.page.getByLabel(who.t.guestName).fill(name);
    return who;
  }

  it('opens, joins by the copied code, talks, chats, sends a file, shares screens both ways and leaves', async () => {
    const ada = await guest('Ada', 'en');
    await shot(ada, 'home');
    const printed = await openRoom(ada, 'Den');
    await ada.page.locator('.invite .btn', { hasText: en.copyCode }).click();
    await toastSays(ada, en.copied);
    const code = await ada.page.evaluate(() => navigator.clipboard.readText());
    assert.match(code, /^[A-Z0-9]{6}-[A-Z0-9]+$/);
    assert.equal(code, printed);
    await shot(ada, 'room-open');

    const bo = await guest('Bo', 'tr');
    await joinByCode(bo, code);
    await inRoom(bo);
    for (const who of [ada, bo]) await peopleCount(who, '2 / 6');
    await hears(ada);
    await hears(bo);
    await shot(bo, 'joined');

    // Chat both ways, as typed.
    await ada.page.getByPlaceholder(en.chatPlaceholder).fill('hello from Ada');
    await ada.page.keyboard.press('Enter');
    await chatSays(bo, 'hello from Ada');
    await bo.page.getByPlaceholder(tr.chatPlaceholder).fill('merhaba Ada');
    await bo.page.keyboard.press('Enter');
    await chatSays(ada, 'merhaba Ada');

    // A 2 MiB file through the chat's file chooser arrives whole.
    const bytes = Buffer.alloc(FILE_BYTES, 'parlune ');
    await ada.page.locator('.chat input[type="file"]').setInputFiles({ name: 'notes.txt', mimeType: 'text/plain', buffer: bytes });
    const chip = bo.page.locator('.chat .log .filechip', { hasText: 'notes.txt' });
    await chip.waitFor(WAIT);
    await bo.page.waitForFunction(() => !document.querySelector('.chat .log .filechip.pending'), null, WAIT);
    assert.deepEqual([await chip.locator('.fname').innerText(), await chip.locator('.fsize').innerText()], ['notes.txt', '2.0 MB']);
    await shot(bo, 'chat');

    // Both share a screen; Ada enlarges Bo's while sharing her own, and sees its picture.
    await ada.page.getByTitle(SAID.en.shareScreen, { exact: true }).click();
    await bo.page.getByTitle(SAID.tr.shareScreen, { exact: true }).click();
    const bosTile = ada.page.locator('.share-tile', { hasText: 'Bo' });
    await bosTile.waitFor(WAIT);
    await ada.page.locator('.share-tile').nth(1).waitFor(WAIT);
    await bosTile.click();
    await ada.page.waitForFunction(() => (document.querySelector<HTMLVideoElement>('.share-overlay video')?.videoWidth ?? 0) > 0, null, WAIT);
    await shot(ada, 'share-enlarged');
    await ada.page.locator(`.share-bar [title="${en.close}"]`).click();
    await bo.page.getByTitle(SAID.tr.shareStop, { exact: true }).click();
    await ada.page.getByTitle(SAID.en.shareStop, { exact: true }).click();
    await ada.page.locator('.share-tile').waitFor({ state: 'detached', ...WAIT });

    // Bo turns his microphone off and on again by its label, which says what it is now.
    const micButton = (label: string) => bo.page.locator('.controls .ctl-split .btn', { hasText: label });
    await micButton(SAID.tr.micOn).click();
    await micButton(SAID.tr.micOffLabel).click();
    await micButton(SAID.tr.micOn).waitFor(WAIT);

    // Both leave, the second seeing the first go, in his language.
    await leaveRoom(ada);
    await peopleCount(bo, '1 / 6');
    await chatSays(bo, systemLine('tr', 'Ada', 'left'));
    await leaveRoom(bo);
    await shot(bo, 'left');
  });
});
