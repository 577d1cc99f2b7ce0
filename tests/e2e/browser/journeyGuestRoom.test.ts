import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { en } from '../../../web/src/i18n/en.ts';
import { tr } from '../../../web/src/i18n/tr.ts';
import { chromiumGuest, WAIT, type ChromiumPerson as Person } from '../lib/chromiumGuest.ts';
import { hears } from '../lib/hearing.ts';
import { startDevserver, type Devserver } from '../lib/devserver.ts';
import { ARTIFACTS } from '../lib/paths.ts';

// Two guests meet in a room as people do, through the screens alone: one in English opens a room
// and copies its code, the other, in Turkish, types that code into the join card. Each person has
// a browser of their own.

const FILE_BYTES = 2 * 1024 * 1024;

describe('two guests meet in a room through the screens', () => {
  let dev: Devserver;
  const browsers: Person['browser'][] = [];
  const shots = join(ARTIFACTS, 'journeys');

  before(async () => {
    mkdirSync(shots, { recursive: true });
    dev = await startDevserver();
  });
  after(async () => {
    for (const b of browsers) await b.dispose();
    await dev?.stop();
  });

  const shot = (who: Person, step: string) => who.page.screenshot({ path: join(shots, `guest-room-${step}-${who.name}-chromium.png`) });

  async function guest(name: string, lang: 'en' | 'tr'): Promise<Person> {
    const who = await chromiumGuest(dev.web, name, lang);
    browsers.push(who.browser);
    return who;
  }

  const inRoom = (who: Person) => who.page.locator('.shell[data-view="room"] .invite-code').waitFor(WAIT);
  const chatSays = (who: Person, text: string) => who.page.locator('.chat .log .msg', { hasText: text }).first().waitFor(WAIT);

  it('opens, joins by the copied code, talks, chats, sends a file, shares screens both ways and leaves', async () => {
    const ada = await guest('Ada', 'en');
    await shot(ada, 'home');
    await ada.page.getByPlaceholder(en.roomNamePlaceholder).fill('Den');
    await ada.page.locator('form.action-card button[type="submit"]', { hasText: en.openRoom }).click();
    await inRoom(ada);
    await ada.page.locator('.invite .btn', { hasText: en.copyCode }).click();
    await ada.page.locator('.toast', { hasText: en.copied }).waitFor(WAIT);
    const code = await ada.page.evaluate(() => navigator.clipboard.readText());
    assert.match(code, /^[A-Z0-9]{6}-[A-Z0-9]+$/);
    assert.equal(code, (await ada.page.locator('.invite-code').innerText()).trim());
    await shot(ada, 'room-open');

    const bo = await guest('Bo', 'tr');
    await bo.page.getByPlaceholder(tr.codePlaceholder).fill(code);
    await bo.page.locator('form.action-card button[type="submit"]', { hasText: tr.joinChannel }).click();
    await inRoom(bo);
    for (const [who, count] of [[ada, '2 / 6'], [bo, '2 / 6']] as const) {
      await who.page.waitForFunction((want) => document.querySelector('.room-head .badge.ic')?.textContent?.startsWith(want), count, WAIT);
    }
    await hears(ada.name, ada.peaks);
    await hears(bo.name, bo.peaks);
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
    await ada.page.getByTitle(en.shareScreen).click();
    await bo.page.getByTitle(tr.shareScreen).click();
    const bosTile = ada.page.locator('.share-tile', { hasText: 'Bo' });
    await bosTile.waitFor(WAIT);
    await ada.page.locator('.share-tile').nth(1).waitFor(WAIT);
    await bosTile.click();
    await ada.page.waitForFunction(() => (document.querySelector<HTMLVideoElement>('.share-overlay video')?.videoWidth ?? 0) > 0, null, WAIT);
    await shot(ada, 'share-enlarged');
    await ada.page.locator(`.share-bar [title="${en.close}"]`).click();
    await bo.page.getByTitle(tr.shareStop).click();
    await ada.page.getByTitle(en.shareStop).click();
    await ada.page.locator('.share-tile').waitFor({ state: 'detached', ...WAIT });

    // Both leave, the second seeing the first go.
    await ada.page.locator('.controls .btn.danger').click();
    await ada.page.locator('.shell[data-view="home"]').waitFor(WAIT);
    await bo.page.waitForFunction(() => document.querySelector('.room-head .badge.ic')?.textContent?.startsWith('1 / 6'), null, WAIT);
    await bo.page.locator('.controls .btn.danger').click();
    await bo.page.locator('.shell[data-view="home"]').waitFor(WAIT);
    await shot(bo, 'left');
  });
});
