import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, afterEach, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { en } from '../../../web/src/i18n/en.ts';
import { ARTIFACTS } from '../lib/paths.ts';
import { startRoomHarness, untilInPage, type RoomHarness } from '../lib/rooms.ts';
import { PATIENCE_MS } from '../lib/patience.ts';

// The chat, effects and share panels of the room screen over real rooms on the devserver, two or
// more pages in one room (pages/roomPanels).

interface Line {
  id: string;
  name: string;
  text: string;
  system: boolean;
  progress?: number;
  file?: { name: string; size: number; bytes?: number; loading?: boolean };
}
type Panels = {
  panels: {
    cid: string;
    toasts: string[];
    join(o: { invite?: string; title?: string; name: string; micOn: boolean; noise: boolean }): Promise<{ invite: { room: string; secret: string } } | null>;
    view(): { messages: Line[]; shares: Array<{ identity: string }>; peers: Array<{ isLocal: boolean; canChat: boolean }> };
    call(op: string, ...args: unknown[]): Promise<unknown>;
    picture(name: string, size: number, hue?: number): Promise<File>;
    sendFiles(files: File[]): Promise<string[]>;
    transfer(files: Array<{ name: string; size: number; type?: string }>): DataTransfer;
    texts: typeof en;
    drawnShares(names: string[] | null): void;
  };
};

let h: RoomHarness;
// Each test's pages, closed after it whatever its outcome: a page left in a room loads the next.
const opened: Page[] = [];

const messages = () => (window as unknown as Panels).panels.view().messages;
const toasts = () => (window as unknown as Panels).panels.toasts;
const call = (page: Page, op: string, ...args: unknown[]) => page.evaluate(([o, a]) => (window as unknown as Panels).panels.call(o as string, ...(a as unknown[])), [op, args] as const);
const shot = (page: Page, file: string) => page.screenshot({ path: join(ARTIFACTS, file) });

/** The text table a page shows; a Turkish page's must not be the English one. */
async function textsOf(page: Page): Promise<typeof en> {
  const texts = await page.evaluate(() => (window as unknown as Panels).panels.texts);
  assert.notEqual(texts.chatBlocked, en.chatBlocked, 'the page shows Turkish');
  return texts;
}

async function open(name: string, lang: 'en' | 'tr' = 'en'): Promise<Page> {
  const page = await h.page(name);
  opened.push(page);
  await page.setViewportSize({ width: 1100, height: 760 });
  if (lang === 'tr') {
    await page.goto(`${page.url()}&lang=tr`);
    await page.waitForFunction(() => 'panels' in window);
  }
  return page;
}

async function enter(page: Page, name: string, invite?: string) {
  const result = await page.evaluate(([n, c]) => (window as unknown as Panels).panels.join({ invite: c, title: 'Panels', name: n!, micOn: false, noise: false }), [name, invite]);
  assert.ok(result, `${name} is in the room`);
  return { room: result.invite.room, code: `${result.invite.room}-${result.invite.secret}` };
}

/** Drops files on the chat panel, or pastes them into its input, as the browser hands them over. */
async function hand(page: Page, how: 'drop' | 'paste', files: Array<{ name: string; size: number; type?: string }>) {
  const data = await page.evaluateHandle((f) => (window as unknown as Panels).panels.transfer(f), files);
  if (how === 'drop') await page.dispatchEvent('.chat', 'drop', { dataTransfer: data });
  else await page.evaluate((d) => document.querySelector('.chat form input:not([type])')!.dispatchEvent(new ClipboardEvent('paste', { clipboardData: d, bubbles: true, cancelable: true })), data);
}

const fileFetches = (room: string) => h.dev.log.all().filter((r) => r.method === 'GET' && r.path.startsWith(`/api/rooms/${room}/chat/file/`)).length;
const sfxUploads = (room: string) => h.dev.log.all().filter((r) => r.method === 'POST' && r.path === `/api/rooms/${room}/sfx`).length;

describe('the room chat and media panels in Chromium', () => {
  before(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    h = await startRoomHarness({ page: 'tests/e2e/browser/pages/roomPanels', ready: 'panels' });
  });
  afterEach(async () => {
    for (const page of opened.splice(0)) await page.close();
  });
  after(async () => {
    await h?.stop();
  });

  it('fetches a stored picture of 3 MiB by itself and one byte more on a click', async () => {
    const ada = await open('ada');
    const { room, code } = await enter(ada, 'ada');
    const sent = await ada.evaluate(async () => {
      const p = (window as unknown as Panels).panels;
      return p.sendFiles([await p.picture('exact.png', 3_145_728, 200), await p.picture('over.png', 3_145_729, 20)]);
    });
    assert.deepEqual(sent, ['ok', 'ok']);
    await untilInPage('both pictures are stored', ada, () => null, () => h.dev.rooms.get(room)!.files.size === 2);
    const fetchedBefore = fileFetches(room);
    const cy = await open('cy');
    await enter(cy, 'cy', code);
    await untilInPage('the 3 MiB picture came by itself', cy, messages, (l) => l.some((m) => m.file?.name === 'exact.png' && m.file.bytes === 3_145_728));
    await cy.waitForSelector('img.chat-img[alt="exact.png"]');
    const over = cy.locator('.msg', { has: cy.locator('.fname', { hasText: 'over.png' }) });
    assert.deepEqual(await over.locator('.fsize, .link').allTextContents(), ['3.0 MB', en.loadFile]);
    assert.equal(fileFetches(room) - fetchedBefore, 1, 'only the small picture was fetched');
    await over.locator('.link').click();
    await cy.waitForSelector('img.chat-img[alt="over.png"]');
    assert.equal(fileFetches(room) - fetchedBefore, 2);
    await cy.locator('img.chat-img[alt="over.png"]').click();
    await cy.waitForSelector('.lightbox img');
    await cy.locator('.lightbox').click();
    await cy.waitForSelector('.lightbox', { state: 'detached' });
  });

  it('sends files of a drop, a paste and the chooser in their order, and refuses 26 MiB', async () => {
    const ada = await open('dee');
    const { code } = await enter(ada, 'dee');
    const bo = await open('eli');
    await enter(bo, 'eli', code);
    // The sender's tab in front: a background tab's timers run slowly, and its file streams with them.
    await ada.bringToFront();
    const ownDone = (name: string) => untilInPage(`${name} is sent`, ada, messages, (l) => l.some((m) => m.file?.name === name && m.progress === undefined), 90_000);

    // The drag state holds while the pointer crosses the panel's children.
    await ada.dispatchEvent('.chat', 'dragenter');
    await ada.dispatchEvent('.chat form input:not([type])', 'dragenter');
    await ada.dispatchEvent('.chat', 'dragleave');
    assert.equal(await ada.locator('.chat.drag .dropzone').textContent(), en.dropHere);
    // The first file is large: sent side by side, the second would arrive first.
    await hand(ada, 'drop', [{ name: 'd1-large.txt', size: 3 * 1024 * 1024 }, { name: 'd2-small.txt', size: 10 }]);
    assert.equal(await ada.locator('.dropzone').count(), 0, 'the drop ends the drag');
    await ownDone('d2-small.txt');
    await hand(ada, 'paste', [{ name: 'p1.png', size: 2_000, type: 'image/png' }]);
    await ownDone('p1.png');
    assert.equal(await ada.locator('.chat form input:not([type])').inputValue(), '', 'the paste put no text in');
    await ada.setInputFiles('.chat input[type=file]', { name: 'c1.txt', mimeType: 'text/plain', buffer: Buffer.from('chosen') });
    await ownDone('c1.txt');
    assert.equal(await ada.locator('.chat input[type=file]').inputValue(), '', 'the chooser is cleared');
    const order = ['d1-large.txt', 'd2-small.txt', 'p1.png', 'c1.txt'];
    await untilInPage('eli has the files in order', bo, messages, (l) => l.filter((m) => m.file?.bytes !== undefined).map((m) => m.file!.name).join() === order.join(), 60_000);

    await hand(ada, 'drop', [{ name: 'huge.bin', size: 26 * 1024 * 1024 }]);
    await untilInPage('the too-big file is refused', ada, toasts, (list) => list.includes(en.fileTooBig));
    assert.equal(await ada.locator('.toast').textContent(), en.fileTooBig);
  });

  it('shows every line kind, a peer\'s markup as text, and a blocked member who may still attach', async () => {
    const owner = await open('fay');
    const { code } = await enter(owner, 'fay');
    assert.equal(await call(owner, 'setPersistent', true), null);
    assert.equal(await call(owner, 'setMotd', 'Raid at nine · bring snacks'), null);
    // The service keeps 32 characters of a name.
    const markup = '<img src=x onerror=hacked=1>';
    const member = await open('gus', 'tr');
    const tr = await textsOf(member);
    await enter(member, markup, code);
    await untilInPage('fay sees gus join', owner, messages, (l) => l.some((m) => m.text === `${markup} ·joined`));
    await call(member, 'sendChat', markup);
    await untilInPage('fay reads the markup', owner, messages, (l) => l.some((m) => m.text === markup && !m.system));
    await call(owner, 'sendChat', 'Welcome! Grab a seat 🎉');
    await call(owner, 'playEffect', 'ding');
    await owner.evaluate(async () => {
      const p = (window as unknown as Panels).panels;
      await p.sendFiles([await p.picture('map.png', 60_000, 150), new File([new Uint8Array(48_000)], 'notes & plans.pdf', { type: 'application/pdf' })]);
    });
    const lines = await untilInPage('gus has every line', member, messages, (l) => l.some((m) => m.text.endsWith('·sfx Ding')) && l.filter((m) => m.file?.bytes).length === 2, 60_000);
    assert.ok(lines.some((m) => m.system && m.text === '📌 ·motd Raid at nine · bring snacks'));
    const log = owner.locator('.log');
    // The sent picture draws once its bytes are read; a peer's markup would draw one more.
    await owner.locator('.log img').first().waitFor({ timeout: PATIENCE_MS });
    assert.equal(await owner.locator('.log img').count(), 1, 'the only picture in the log is the one sent');
    assert.ok((await log.textContent())!.includes(`${markup} :${markup}`));
    assert.equal(await owner.evaluate(() => (window as unknown as { hacked?: number }).hacked), undefined);
    assert.equal(await owner.locator('.chat h3 .e2ee').textContent(), ` ${en.e2eeShort}`);
    // A file still arriving: its chip counts up while the sender's stream comes in.
    const big = member.evaluate(() => (window as unknown as Panels).panels.sendFiles([new File([new Uint8Array(12 * 1024 * 1024)], 'big.zip')]));
    await untilInPage('fay sees big.zip arrive', owner, messages, (l) => l.some((m) => m.progress !== undefined && !m.file), 60_000);
    await owner.waitForSelector('.filechip.pending');
    await shot(owner, 'panels-chat-en.png');
    assert.deepEqual(await big, ['ok']);
    await untilInPage('gus reads fay', member, messages, (l) => l.some((m) => m.text === 'Welcome! Grab a seat 🎉'));
    const passing = await open('pia');
    await enter(passing, 'pia', code);
    await call(passing, 'leave');
    await untilInPage('gus sees pia come and go', member, messages, (l) => l.some((m) => m.text === 'pia ·left'));
    await member.waitForSelector('.msg.sys >> text=Raid at nine');
    await shot(member, 'panels-chat-tr.png');
    const sys = await member.locator('.msg.sys').allTextContents();
    for (const line of [`pia ${tr.joined} `, `pia ${tr.left} `, '📌 Raid at nine · bring snacks ']) {
      assert.ok(sys.some((s) => s.startsWith(line)), `"${line}" in ${sys.join(' | ')}`);
    }
    assert.ok((await owner.locator('.msg.sys').allTextContents()).some((s) => s.startsWith(`${markup} ${en.joined} `)));
    assert.ok(sys.some((s) => s.startsWith('fay 🔊 Ding ')));

    // Chat off for the member: no typing, no sending, the attachment still there.
    const cid = await member.evaluate(() => (window as unknown as Panels).panels.cid);
    assert.equal(await call(owner, 'moderate', cid, 'chatoff'), null);
    await member.waitForSelector('.chat form input:not([type]):disabled');
    const input = member.locator('.chat form input:not([type])');
    assert.equal(await input.getAttribute('placeholder'), tr.chatBlocked);
    assert.equal(await member.locator('.chat .send').isDisabled(), true);
    assert.equal(await member.locator(`.chat [title="${tr.attach}"]`).isEnabled(), true);
    await shot(member, 'panels-chat-blocked-tr.png');
  });

  it('puts emoji at the caret, keeps 16 recent ones without repeats, and survives a corrupt list', async () => {
    const page = await open('hal');
    await page.evaluate(() => localStorage.setItem('tw.emoji.recent', '[{"a":1}]'));
    await page.reload();
    await page.waitForFunction(() => 'panels' in window);
    const input = page.locator('.chat form input:not([type])');
    await input.fill('ab');
    await input.evaluate((el: HTMLInputElement) => el.setSelectionRange(1, 1));
    await page.click('[title="Emoji"]');
    const tabs = () => page.locator('.emoji-tabs button').allTextContents();
    assert.deepEqual(await tabs(), ['😀', '👍', '❤️', '🐱', '✅'], 'the corrupt list reads as none');
    const grid = page.locator('.emoji-grid button');
    const emoji = await grid.allTextContents();
    await grid.nth(0).click();
    await page.waitForFunction(() => (document.activeElement as HTMLInputElement | null)?.selectionStart === 3);
    assert.equal(await input.inputValue(), `a${emoji[0]}b`);
    for (let i = 1; i <= 16; i++) await grid.nth(i).click();
    await grid.nth(16).click();
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('tw.emoji.recent')!) as string[]);
    assert.deepEqual(stored, emoji.slice(1, 17).reverse(), 'the 17th pushed out the first, the repeat stayed once');
    assert.equal((await tabs())[0], '🕘');
    assert.equal(await page.locator('.emoji-tabs button.on').textContent(), '😀', 'still on the smileys');
    await page.click('[title="Recent"]');
    await shot(page, 'panels-emoji-recent.png');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.emoji-picker', { state: 'detached' });
  });

  it('lets staff upload and remove room effects with their labels, a member only play them', async () => {
    const owner = await open('ivy');
    const { room, code } = await enter(owner, 'ivy');
    const mp3 = (name: string, size: number) => ({ name, mimeType: 'audio/mpeg', buffer: Buffer.concat([Buffer.from('ID3'), Buffer.alloc(size - 3)]) });
    await owner.click(`[title="${en.effects}"]`);
    await owner.waitForSelector('.effects-panel >> text=Ding');
    for (const [file, label] of [[mp3('my_best-clip.mp3', 4_000), 'my best clip'], [mp3('.mp3', 4_000), 'clip']] as const) {
      await owner.setInputFiles('.effects-panel input[type=file]', file);
      await owner.waitForSelector(`.room-clip >> text="${label}"`);
    }
    await untilInPage('both uploads are reported', owner, toasts, (l) => l.filter((x) => x === en.effectUploaded).length === 2);
    const uploads = sfxUploads(room);
    assert.equal(uploads, 2);
    await owner.setInputFiles('.effects-panel input[type=file]', mp3('huge.mp3', 1_000_001));
    await untilInPage('the large clip is refused', owner, toasts, (l) => l.at(-1) === en.errTooBig);
    assert.equal(sfxUploads(room), uploads, 'the large clip made no request');
    await owner.hover('.room-clip >> nth=0');
    await shot(owner, 'panels-effects-staff.png');

    // A member who joins now gets the room's clips with the room.
    const member = await open('jon', 'tr');
    const tr = await textsOf(member);
    await enter(member, 'jon', code);
    await member.click(`[title="${tr.effects}"]`);
    await member.waitForSelector('.room-clip >> text="my best clip"');
    assert.deepEqual(
      [await member.locator('.clip-del').count(), await member.locator('.effects-panel .upload').count(), await member.locator('.effects-note').textContent()],
      [0, 0, ''],
    );
    await member.hover('.room-clip >> nth=0');
    await shot(member, 'panels-effects-member-tr.png');
    await member.click('.room-clip >> text="clip"');
    await untilInPage('ivy hears jon\'s clip', owner, messages, (l) => l.some((m) => m.text === 'jon ·sfx clip'));
    await member.keyboard.press('Escape');
    await member.waitForSelector('.effects-panel', { state: 'detached' });

    await owner.click('.clip-del >> nth=0');
    await owner.waitForSelector('.room-clip >> text="my best clip"', { state: 'detached' });
    assert.deepEqual(await owner.locator('.room-clip').allTextContents(), ['clip×']);
  });

  it('lays out one and two shares of the room, closes the enlarged view when its sharer stops, and five in the n4 grid', async () => {
    const [watcher, sharer] = [await open('kim'), await open('lee')];
    const { code } = await enter(watcher, 'kim');
    await enter(sharer, 'lee', code);
    // The watcher's tab in front: a background tab may hold back a video element it starts.
    await watcher.bringToFront();
    const stage = async (count: number, file: string) => {
      await watcher.waitForFunction((n) => {
        const videos = Array.from(document.querySelectorAll<HTMLVideoElement>('.share-tile video'));
        return videos.length === n && videos.every((v) => v.videoWidth > 0 && v.muted);
      }, count, { timeout: PATIENCE_MS });
      const className = await watcher.locator('.share-stage').getAttribute('class');
      await shot(watcher, file);
      return className;
    };
    await call(sharer, 'toggleShare');
    assert.equal(await stage(1, 'panels-share-1.png'), 'share-stage n1');
    await call(watcher, 'toggleShare');
    assert.equal(await stage(2, 'panels-share-2.png'), 'share-stage n2');
    assert.deepEqual(await watcher.locator('.share-name').allTextContents(), [` ${en.you}`, ' lee']);
    await call(watcher, 'toggleShare');
    await watcher.waitForFunction(() => document.querySelectorAll('.share-tile').length === 1);

    await watcher.locator('.share-tile', { hasText: 'lee' }).click();
    // The enlarged video may take long to show its first frame on a loaded machine.
    await watcher.waitForFunction(() => (document.querySelector<HTMLVideoElement>('.share-overlay video.share-big')?.videoWidth ?? 0) > 0, null, { timeout: PATIENCE_MS });
    assert.equal(await watcher.locator('.share-overlay .share-name').textContent(), ' lee');
    await shot(watcher, 'panels-share-enlarged.png');
    await call(sharer, 'toggleShare');
    await watcher.waitForSelector('.share-overlay', { state: 'detached', timeout: PATIENCE_MS });
    await watcher.waitForSelector('.share-stage', { state: 'detached' });

    // Five sharers at once are more than this machine encodes: the stage draws five tracks of the page.
    await watcher.evaluate(() => (window as unknown as Panels).panels.drawnShares(['ada', 'bo', 'cy', 'dee', 'eli']));
    assert.equal(await stage(5, 'panels-share-5.png'), 'share-stage n4');
  });
});
