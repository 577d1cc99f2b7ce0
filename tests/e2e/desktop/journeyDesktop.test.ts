import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { en } from '../../../web/src/i18n/en.ts';
import { tr } from '../../../web/src/i18n/tr.ts';
import { chromiumGuest, WAIT, type ChromiumPerson } from '../lib/chromiumGuest.ts';
import { useDesktop } from '../lib/desktopSuite.ts';
import { fakeMicrophone, MIC_PROGRAMME } from '../lib/fakeMicrophone.ts';
import { hears, hearsNothingFor, remotePeaks } from '../lib/hearing.ts';
import { ARTIFACTS, SHELL_BINARY } from '../lib/paths.ts';
import { throwawayUser } from '../lib/throwawayUser.ts';
import { exitCodeOf, startProcess } from '../lib/process.ts';
import { verifiedAccount } from '../lib/verifiedAccount.ts';
import { clickOn, pressKey, shows, typeInto } from '../lib/windowScreen.ts';
import { openTrayMenu, settledScreenshot, trayIcons } from '../lib/x11.ts';
import { until } from '../lib/patience.ts';

// One person in the desktop window, signed in, and one in Chromium, as a guest, meet in a room
// through the screens alone; then the program quits from its tray and starts again as it was.

const FILE_BYTES = 2 * 1024 * 1024;
// Longer than the window's microphone takes to speak again: a silence through it is no pause.
const FULL_ROUND_MS = (MIC_PROGRAMME.loudSeconds + MIC_PROGRAMME.quietSeconds) * 1000 + 500;
const PERSON = { email: 'ada.window@example.test', password: 'journey window passphrase', displayName: 'Ada Window', handle: 'ada_window' };

const pattern = (n: number) => Buffer.from(Uint8Array.from({ length: n }, (_, i) => ((i * 131) ^ (i >> 9)) & 255));
const q = JSON.stringify;

describe('a person in the desktop window and one in Chromium', () => {
  const user = throwawayUser('parlune-journey-');
  const { root, downloads, openedLines } = user;
  const shots = join(ARTIFACTS, 'journeys');
  let bo: ChromiumPerson | undefined;
  // What the first journey leaves for the second.
  const kept = { code: '', title: '' };

  // The window's user: a home of their own, the Downloads folder where their desktop says, no
  // session bus (showing a saved file falls back to the system handler, here a stand-in).
  const env: NodeJS.ProcessEnv = {
    ...user.env,
    LANG: 'en_US.UTF-8',
    LANGUAGE: 'en',
    // The engine's own fake microphone beeps only every ~30 s; a recorded programme speaks every few seconds.
    QTWEBENGINE_CHROMIUM_FLAGS: `--use-fake-device-for-media-stream --use-fake-ui-for-media-stream ${fakeMicrophone(root)}`,
  };

  // The program starts once the account it signs in with is there.
  const desktop = useDesktop({ windowManager: true, program: false });
  const start = () => desktop.start({ env: () => env });
  const win = {
    click: (selector: string, text?: string) => clickOn(desktop.page, selector, text),
    type: (selector: string, text: string) => typeInto(desktop.page, selector, text),
    shows: <T = unknown>(expression: string, what: string) => shows<T>(desktop.page, expression, what),
    text: (selector: string) => desktop.page.evaluate<string | null>(`document.querySelector(${q(selector)})?.textContent ?? null`),
    peaks: (ms: number) => desktop.page.evaluate<number[]>(remotePeaks(ms), { userGesture: true }),
    shot: async (step: string) => {
      await desktop.page.evaluate('new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))');
      await settledScreenshot(desktop.display, desktop.windowId, join(shots, `desktop-${step}-window.png`));
    },
  };
  const shotOf = (who: ChromiumPerson, step: string) => who.page.screenshot({ path: join(shots, `desktop-${step}-chromium.png`) });
  const people = (who: ChromiumPerson, count: number) =>
    who.page.waitForFunction((want) => document.querySelector('.room-head .badge.people')?.textContent?.startsWith(want), `${count} / 6`, WAIT);

  before(async () => {
    mkdirSync(shots, { recursive: true });
    await verifiedAccount(desktop.dev.api, PERSON);
    await start();
  });
  after(async () => {
    await bo?.browser.dispose();
    user.remove();
  });

  it('signs in, joins by a link from a second launch, talks, chats, saves a file, enlarges a share, talks by the global key and leaves', async () => {
    // The window: signing in on the welcome screen, remembered.
    await win.shows(`document.querySelector('.shell[data-view="welcome"] .welcome h1')?.textContent === ${q(en.welcomeTitle)}`, 'the welcome screen in English');
    await win.type('.welcome input[type=email]', PERSON.email);
    await win.type('.welcome input[type=password]', PERSON.password);
    assert.equal(await desktop.page.evaluate(`document.querySelector('.welcome .remember input').checked`), true, '"remember me" is on');
    await win.shot('01-welcome-en');
    await win.click('.welcome button[type=submit]');
    await win.shows(`document.querySelector('.shell[data-view="home"] .user-chip .chip-name')?.textContent === ${q(PERSON.displayName)}`, 'the home screen, signed in');
    await win.shot('02-home-en');

    // Chromium: a guest in Turkish opens a room and copies its invite link.
    bo = await chromiumGuest(desktop.dev.web, 'Bo', 'tr');
    await bo.page.getByPlaceholder(tr.roomNamePlaceholder).fill('Den');
    await bo.page.locator('form.action-card button[type="submit"]', { hasText: tr.openRoom }).click();
    await bo.page.locator('.shell[data-view="room"] .invite-code').waitFor(WAIT);
    const code = (await bo.page.locator('.invite-code').innerText()).trim();
    await bo.page.locator('.invite .copy-link').click();
    // What was copied, not the passing toast that says so: on a busy machine it may come and go unseen.
    const link = await (await bo.page.waitForFunction(async () => {
      const text = await navigator.clipboard.readText();
      return text.includes('/join/') ? text : null;
    }, null, WAIT)).jsonValue() as string;
    assert.match(link, new RegExp(`^https://[^/]+/join/#${code.replace('-', '')}$`));
    await shotOf(bo, '03-room-open-tr');

    // The link reaches the running program as the join page hands it on: a second launch with it.
    const second = await startProcess(SHELL_BINARY, [link.replace(/^https:\/\/[^/]+\//, 'parlune://')], null, { env: { ...desktop.display.env, ...env } });
    assert.equal(await exitCodeOf(second.child), 0, second.output());
    await win.shows(`document.querySelector('.modal.confirm')?.textContent.includes(${q(code)})`, 'the question whether to join the linked room');
    await win.shot('04-link-asks-en');
    await win.click('.modal.confirm .btn.primary', en.join);
    await win.shows(`document.querySelector('.shell[data-view="room"] .invite-code')?.textContent === ${q(code)}`, 'the linked room');
    await people(bo, 2);
    await win.shows(`document.querySelector('.room-head .badge.people')?.textContent.startsWith('2 / 6')`, 'two in the room');
    await hears('the window', win.peaks);
    await hears(bo.name, bo.peaks);

    // Chat both ways, as typed.
    await win.type(`.chat [placeholder=${q(en.chatPlaceholder)}]`, 'hello from the window');
    await pressKey(desktop.page, 'Enter');
    await bo.page.locator('.chat .log .msg', { hasText: 'hello from the window' }).waitFor(WAIT);
    await bo.page.getByPlaceholder(tr.chatPlaceholder).fill('merhaba pencere');
    await bo.page.keyboard.press('Enter');
    await win.shows(`[...document.querySelectorAll('.chat .log .msg')].some((m) => m.textContent.includes('merhaba pencere'))`, 'the message from Chromium');

    // 2 MiB from Chromium, fetched and saved in the window: the same bytes land in Downloads.
    const bytes = pattern(FILE_BYTES);
    // From a file on disk, as a person picks one: the browser reads it itself.
    const sent = join(root, 'notes.bin');
    writeFileSync(sent, bytes);
    await bo.page.locator('.chat input[type="file"]').setInputFiles(sent);
    // Sealed, sent in pieces and opened again: on two busy cores this takes long.
    await shows(desktop.page, `document.querySelector('.chat .log .filechip .fname')?.textContent === 'notes.bin'`, 'the file offered', 240_000);
    await win.click('.chat .log .msg .link', en.save);
    // Saving shows the file in its folder: the system handler is asked once the bytes are written.
    await until('the saved file is shown in its folder', () => openedLines().includes(downloads));
    assert.ok(readFileSync(join(downloads, 'notes.bin')).equals(bytes), 'Downloads holds the bytes sent');
    await win.shot('05-chat-file-en');
    await shotOf(bo, '05-chat-file-tr');

    // Chromium shares its screen; the window enlarges it and sees its picture.
    await bo.page.getByTitle(tr.shareScreen).click();
    await win.shows(`(document.querySelector('.share-tile video')?.videoWidth ?? 0) > 0`, 'the shared screen playing');
    await win.click('.share-tile');
    await win.shows(`(document.querySelector('.share-overlay video.share-big')?.videoWidth ?? 0) > 0`, 'the enlarged share playing');
    await win.shot('06-share-enlarged-en');
    await win.click(`.share-bar [title=${q(en.close)}]`);
    await bo.page.getByTitle(tr.shareStop).click();
    await win.shows(`!document.querySelector('.share-tile')`, 'the share ended');

    // The window goes Turkish and light, Chromium English.
    await bo.page.locator('.topbar .lang button', { hasText: 'EN' }).click();
    await win.click('.topbar .lang button', 'TR');
    await win.click(`.topbar-right [title=${q(tr.settings)}]`);
    await win.click('.modal.settings .seg button', tr.themeLight);
    await win.shows(`document.querySelector('.modal.settings .seg [aria-checked="true"]')?.textContent === ${q(tr.themeLight)}`, 'the light theme chosen');
    await win.shot('07-settings-tr-light');
    await win.click('.modal.settings .set-close');

    // Push-to-talk on F9, set on the control bar; the peer hears the window only while F9 is held
    // with another program in front.
    await win.click(`.controls [title=${q(tr.pttOff)}]`);
    await win.click('.controls .btn', tr.setKey);
    await win.shows(`[...document.querySelectorAll('.controls .btn')].some((b) => b.textContent === ${q(tr.pressKey)})`, 'waiting for the key');
    await pressKey(desktop.page, 'F9');
    await win.shows(`document.querySelector('.controls .btn.on .kbd')?.textContent === 'F9'`, 'F9 as the key');
    await win.shot('08-push-to-talk-tr');
    await hearsNothingFor(bo.name, bo.peaks, FULL_ROUND_MS);
    const other = await startProcess('xev', ['-geometry', '200x200+40+40'], /Outer window is (0x[0-9a-f]+)/, { env: desktop.display.env });
    try {
      const otherWindow = String(Number.parseInt(other.match![1]!, 16));
      await desktop.display.x('xdotool', ['windowactivate', '--sync', otherWindow]);
      assert.equal((await desktop.display.x('xdotool', ['getactivewindow'])).trim(), otherWindow, 'another program has the focus');
      await desktop.display.x('xdotool', ['keydown', 'F9']);
      await win.shows(`document.querySelector('.controls .btn.on .kbd')?.textContent === '● F9'`, 'the key held');
      await hears(bo.name, bo.peaks);
      await shotOf(bo, '08-push-to-talk-en');
      await desktop.display.x('xdotool', ['keyup', 'F9']);
      await win.shows(`document.querySelector('.controls .btn.on .kbd')?.textContent === 'F9'`, 'the key let go');
      await hearsNothingFor(bo.name, bo.peaks, FULL_ROUND_MS);
      assert.equal((await desktop.display.x('xdotool', ['getactivewindow'])).trim(), otherWindow, 'the other program kept the focus');
    } finally {
      await other.stop();
    }
    await desktop.display.x('xdotool', ['windowactivate', '--sync', desktop.windowId]);

    // Both leave; the room stays in the window's saved rooms.
    await win.click('.controls .btn.danger');
    await win.shows(`document.querySelector('.shell')?.dataset.view === 'home'`, 'the home screen after leaving');
    await people(bo, 1);
    await bo.page.locator('.controls .btn.danger').click();
    await bo.page.locator('.shell[data-view="home"]').waitFor(WAIT);
    await win.shows(`document.querySelector('.sidebar .channel .ch-code')?.textContent === ${q(code.split('-')[0])}`, 'the room saved');
    kept.code = code.split('-')[0]!;
    kept.title = (await win.text('.sidebar .channel .ch-title'))!;
    await win.shot('09-left-tr-light');
    await shotOf(bo, '09-left-en');
  });

  it('quits from the tray and starts again signed in, in Turkish, light, with the saved room', async () => {
    assert.ok(kept.code, 'the first journey saved a room');
    // On a busy machine the tray host may come up after the program, which docks its icon then.
    const icon = await until('the tray icon is there', async () => (await trayIcons(desktop.display, 'parlune'))[0]);
    const menu = await openTrayMenu(desktop.display, icon, 'parlune');
    // "Çıkış", below "Aç".
    await desktop.display.x('xdotool', ['mousemove', String(menu.x + 20), String(menu.y + Math.floor((menu.height * 3) / 4))]);
    await desktop.display.x('xdotool', ['click', '1']);
    assert.equal(await exitCodeOf(desktop.shell.child), 0);

    await start();
    await win.shows(`document.querySelector('.shell[data-view="home"] .user-chip .chip-name')?.textContent === ${q(PERSON.displayName)}`, 'the home screen, still signed in');
    await win.shows(`document.querySelector('.topbar .lang .on')?.textContent === 'TR' && document.querySelector('.topnav button')?.textContent === ${q(tr.lobby)}`, 'Turkish');
    await win.shows(`document.querySelector('.sidebar .channel .ch-code')?.textContent === ${q(kept.code)}`, 'the saved room');
    assert.equal(await win.text('.sidebar .channel .ch-title'), kept.title);
    await win.shot('10-restarted-tr-light');
    await win.click(`.topbar-right [title=${q(tr.settings)}]`);
    await win.shows(`document.querySelector('.modal.settings .seg [aria-checked="true"]')?.textContent === ${q(tr.themeLight)}`, 'the light theme kept');
    await win.click('.modal.settings .set-close');
  });
});
