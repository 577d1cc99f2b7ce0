import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { en } from '../../../web/src/i18n/en.ts';
import { tr } from '../../../web/src/i18n/tr.ts';
import { inRoom, leaveRoom, roomCounts, useJourney, WAIT, type Lang, type Person } from '../lib/journey.ts';

// Two guests meet in a room as people do, through the screens alone: one in English opens a room
// and copies its code, the other, in Turkish, types that code into the join card. Each person has
// a browser of their own.

const FILE_BYTES = 2 * 1024 * 1024;

/** The loudest sample of each remote audio element over a second: silence when nothing is heard. */
const loudness = (page: Page) =>
  page.evaluate(async () => {
    const context = new AudioContext();
    await context.resume();
    const analysers = Array.from(document.querySelectorAll<HTMLAudioElement>('#tw-audio audio')).map((a) => {
      const analyser = context.createAnalyser();
      context.createMediaStreamSource(a.srcObject as MediaStream).connect(analyser);
      return analyser;
    });
    const peaks = analysers.map(() => 0);
    const samples = new Float32Array(2048);
    for (const end = performance.now() + 1000; performance.now() < end; await new Promise((r) => setTimeout(r, 20))) {
      analysers.forEach((analyser, i) => {
        analyser.getFloatTimeDomainData(samples);
        for (const v of samples) peaks[i] = Math.max(peaks[i]!, Math.abs(v));
      });
    }
    await context.close();
    return peaks;
  });

async function hears(who: Person): Promise<void> {
  const end = Date.now() + 60_000;
  let peaks: number[] = [];
  while (Date.now() < end) {
    peaks = await loudness(who.page);
    if (peaks.length === 1 && peaks[0]! > 0.05) return;
  }
  assert.fail(`${who.name} hears nothing of the other: ${JSON.stringify(peaks)}`);
}

describe('two guests meet in a room through the screens', () => {
  const journey = useJourney('guest-room');
  const shot = journey.shot;

  /** A new person who goes on from the welcome screen as a guest named `name`. */
  async function guest(name: string, lang: Lang): Promise<Person> {
    const who = await journey.arrive(name, lang);
    await who.page.getByRole('button', { name: who.t.continueGuest }).click();
    await who.page.locator('.shell[data-view="home"]').waitFor(WAIT);
    await who.page.getByLabel(who.t.guestName).fill(name);
    return who;
  }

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
    for (const who of [ada, bo]) await roomCounts(who, '2 / 6');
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
    await leaveRoom(ada);
    await roomCounts(bo, '1 / 6');
    await leaveRoom(bo);
    await shot(bo, 'left');
  });
});
