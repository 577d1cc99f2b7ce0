import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { reloadWith, type PageSession } from '../lib/cdp.ts';
import { COMPARE_SQUARES, PAINT_PICTURE } from '../lib/cropPicture.ts';
import { useDesktop } from '../lib/desktopSuite.ts';
import { ARTIFACTS } from '../lib/paths.ts';
import { exitCodeOf } from '../lib/process.ts';
import { verifiedAccount } from '../lib/verifiedAccount.ts';
import { CROWD_SIZES, settledAt } from '../lib/crowdedRoom.ts';
import { assertHomeLayout, HOME_LAYOUT, REGISTER_SUBMIT, type HomeLayout } from '../lib/homeLayout.ts';
import { centreOf, clickOn, drawn, pressKey } from '../lib/windowScreen.ts';
import { settledScreenshot } from '../lib/x11.ts';

// The welcome and home screens in the desktop window: its own engine, at its own interface zoom.

describe('the home and welcome screens in the desktop window', () => {
  // Each start of the program is the test's own.
  const desktop = useDesktop({ program: false });
  /** A home folder of the program's own, with its runtime folder. */
  const homeFolder = () => {
    const dir = mkdtempSync(join(tmpdir(), 'parlune-home-window-'));
    mkdirSync(join(dir, 'runtime'), { mode: 0o700 });
    return dir;
  };
  const home = homeFolder();
  // The layout case starts without the signed-in session the first case leaves behind.
  const guestHome = homeFolder();
  const envIn = (dir: string) => () => ({ HOME: dir, XDG_DATA_HOME: undefined, XDG_CACHE_HOME: undefined, XDG_CONFIG_HOME: join(dir, 'config'), XDG_RUNTIME_DIR: join(dir, 'runtime') });
  let account: { email: string; password: string };
  const dir = join(ARTIFACTS, 'home');

  before(async () => {
    mkdirSync(dir, { recursive: true });
    mkdirSync(join(ARTIFACTS, 'welcome'), { recursive: true });
    account = await verifiedAccount(desktop.dev.api, { email: 'window.e2e@example.test', password: 'window e2e passphrase', displayName: 'Win Dow', handle: 'win_dow' });
  });
  after(() => {
    for (const dir of [home, guestHome]) rmSync(dir, { recursive: true, force: true });
  });

  const start = async () => {
    await desktop.start({ window: false, env: envIn(home) });
    return desktop.page;
  };
  const shot = async (page: PageSession, file: string) => {
    const { data } = (await page.send('Page.captureScreenshot', { format: 'png' })) as { data: string };
    writeFileSync(file, Buffer.from(data, 'base64'));
  };
  const reloadUntil = async (page: PageSession, stored: Record<string, string>, ready: string) => {
    await reloadWith(page, stored);
    await drawn(page, ready);
  };
  /** Types into an input as the keyboard would. */
  const type = async (page: PageSession, selector: string, text: string) => {
    await page.evaluate(`document.querySelector(${JSON.stringify(selector)}).focus()`);
    await page.send('Input.insertText', { text });
  };
  const mouse = (page: PageSession, type: string, x: number, y: number) =>
    page.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1 });

  it('shows welcome and home, signs in, crops a dragged photo at the window zoom and stays signed in over a restart', async () => {
    const page = await start();
    await drawn(page, `document.querySelector('.welcome .welcome-hero-text')`);
    await shot(page, join(ARTIFACTS, 'welcome', 'window-en-1280.png'));
    await page.evaluate(`[...document.querySelectorAll('.welcome-lang button')].find((b) => b.textContent === 'TR').click()`);
    await drawn(page, `document.querySelector('.welcome h1').textContent === 'Hoş geldin'`);
    await shot(page, join(ARTIFACTS, 'welcome', 'window-tr-1280.png'));
    await page.evaluate(`[...document.querySelectorAll('.welcome-lang button')].find((b) => b.textContent === 'EN').click()`);

    // As a guest in both themes, then back to the welcome screen.
    await page.evaluate(`document.querySelector('.welcome .btn.ghost').click()`);
    await drawn(page, `document.querySelector('.home .profile-card.locked')`);
    await type(page, '.profile-card .field-row input', 'Ada');
    await shot(page, join(dir, 'window-guest-dark.png'));
    await reloadUntil(page, { 'tw.theme': 'light' }, `document.querySelector('.home .profile-card.locked')`);
    await shot(page, join(dir, 'window-guest-light.png'));
    await reloadUntil(page, { 'tw.theme': 'dark', 'tw.guest': 'false' }, `document.querySelector('.welcome')`);

    await type(page, '.welcome input[type=email]', ` ${account.email.toUpperCase()} `);
    await type(page, '.welcome input[type=password]', account.password);
    await page.evaluate(`document.querySelector('.welcome button[type=submit]').click()`);
    await drawn(page, `document.querySelector('.home .profile-card:not(.locked)')`);
    await shot(page, join(dir, 'window-signed-in-dark.png'));

    const png = await page.evaluate<number[]>(PAINT_PICTURE);
    const file = join(home, 'tall.png');
    writeFileSync(file, Buffer.from(png));
    const input = (await page.send('Runtime.evaluate', { expression: `document.querySelector('.profile-card input[type=file]')` })) as { result: { objectId: string } };
    await page.send('DOM.setFileInputFiles', { files: [file], objectId: input.result.objectId });
    await drawn(page, `document.querySelector('.crop-frame img')`);
    await shot(page, join(dir, 'window-crop.png'));
    const from = (await centreOf(page, '.crop-frame'))!;
    assert.notEqual(from.zoom, 1, 'the window draws at a zoom other than 1');
    await mouse(page, 'mousePressed', from.x, from.y);
    for (let i = 1; i <= 5; i++) await mouse(page, 'mouseMoved', from.x, from.y + i * 20);
    await mouse(page, 'mouseReleased', from.x, from.y + 100);
    await desktop.dev.clearLog();
    await page.evaluate(`document.querySelector('.crop-modal .btn.primary').click()`);
    await drawn(page, `document.querySelector('.toast')?.textContent === 'Photo saved.'`);
    const sent = (await desktop.dev.log()).find((r) => r.path === '/api/me/avatar')!;
    const data = (JSON.parse(sent.body) as { data: string }).data;
    const movedTop = (240 - 100 / from.zoom) / 0.8;
    const result = await page.evaluate<{ size: number[]; moved: number; unmoved: number }>(`(${COMPARE_SQUARES})(${JSON.stringify(data)}, ${JSON.stringify([movedTop, 300])})`);
    assert.deepEqual(result.size, [128, 128]);
    assert.ok(result.moved < 6, JSON.stringify(result));
    assert.ok(result.unmoved > 15, JSON.stringify(result));
    await reloadUntil(page, { 'tw.theme': 'light' }, `document.querySelector('.home .profile-card:not(.locked) .avatar-lg img')`);
    await shot(page, join(dir, 'window-signed-in-light.png'));
    // Quit as the tray's item does (a killed process may not have written its storage yet).
    await page.evaluate(`void setTimeout(() => window.__PARLUNE_BRIDGE__.invoke('plugin:process|exit'), 50)`);
    assert.equal(await exitCodeOf(desktop.shell.child), 0);
    page.close();

    const again = await start();
    await drawn(again, `document.querySelector('.home .profile-card:not(.locked)')`).catch(async (e: Error) => {
      const seen = await again.evaluate(`JSON.stringify({ shell: document.querySelector('.shell')?.className, keys: Object.keys(localStorage), session: Object.keys(sessionStorage) })`);
      await shot(again, join(dir, 'window-after-restart.png'));
      throw new Error(`${e.message}; the window shows ${seen}`);
    });
    assert.equal(await again.evaluate(`document.querySelector('.home-head h1').textContent`), 'Welcome, Win Dow');
    again.close();
  });

  // The window's own engine at its smallest size and up: four cards in two columns, readable, the
  // profile buttons in view; Turkish upper case from the page's language; the join card's
  // microphone choice reached by Tab and turned by Space.
  it('lays out the home screen in two columns at 960 × 640, 1280 × 820 and 1920 × 1080, in Turkish and light, and takes the keyboard', async () => {
    await desktop.start({ env: envIn(guestHome) });
    const page = desktop.page;
    // The welcome screen first, having written its own choices, so that they do not overwrite these.
    await drawn(page, `document.querySelector('.welcome') && localStorage.getItem('tw.guest') !== null && localStorage.getItem('tw.lang') !== null`, 'the welcome screen');
    await reloadUntil(page, { 'tw.guest': 'true', 'tw.guestName': '"Ada"', 'tw.lang': '"tr"', 'tw.theme': 'light' }, `document.querySelector('.home .profile-card.locked')`);
    const win = { evaluate: <T,>(expression: string) => page.evaluate<T>(expression) };
    for (const size of CROWD_SIZES) {
      const at = `the window at ${size.width} × ${size.height}`;
      await desktop.display.x('xdotool', ['windowsize', '--sync', desktop.windowId, String(size.width), String(size.height)]);
      await settledAt(win, size);
      await settledScreenshot(desktop.display, desktop.windowId, join(dir, `window-guest-tr-light-${size.width}x${size.height}.png`));
      assertHomeLayout(await page.evaluate<HomeLayout>(HOME_LAYOUT), at, 'tr', 'MİSAFİR');
      // Registration from the profile card keeps its submit button in view.
      await clickOn(page, '.profile-card .pc-actions .btn', 'Kayıt ol');
      await drawn(page, `document.querySelector('.modal.account-modal form button[type=submit]')`);
      assert.deepEqual(await page.evaluate(REGISTER_SUBMIT), { inside: true, onTop: true }, `${at}: the registration dialog shows its submit button`);
      await settledScreenshot(desktop.display, desktop.windowId, join(dir, `window-register-tr-light-${size.width}x${size.height}.png`));
      await pressKey(page, 'Escape');
      await drawn(page, `!document.querySelector('.modal.account-modal')`);
    }
    // A language switch at run time upper-cases in the new language as well.
    const tag = (text: string) => `document.querySelector('.user-chip .chip-guest').innerText === ${JSON.stringify(text)}`;
    await clickOn(page, '.topbar button', 'EN');
    await drawn(page, tag('GUEST'), 'the guest tag in English');
    await clickOn(page, '.topbar button', 'TR');
    await drawn(page, tag('MİSAFİR'), 'the guest tag in Turkish upper case');
    await page.evaluate(`document.querySelector('input.code').focus()`);
    await pressKey(page, 'Tab');
    await pressKey(page, 'Tab');
    assert.equal(await page.evaluate(`document.activeElement === document.querySelector('.mic-toggle input[type=checkbox]')`), true, 'Tab reaches the microphone choice');
    await pressKey(page, ' ');
    await drawn(page, `document.querySelector('.mic-toggle input').checked === false && !document.querySelector('.mic-toggle .check.on')`, 'the microphone choice turned off by Space');

    // The settings' theme is one radio group: the arrow key takes the choice and the focus to Dark.
    await clickOn(page, '.topbar button[title="Ayarlar"]');
    await drawn(page, `document.querySelector('.modal.settings [role=radiogroup]')`, 'the settings');
    const radios = `[...document.querySelectorAll('.modal.settings [role=radio]')]`;
    assert.equal(await page.evaluate(`${radios}.map((r) => r.textContent + ' ' + r.tabIndex).join(', ')`), 'Koyu -1, Açık 0');
    await page.evaluate(`${radios}[1].focus()`);
    await pressKey(page, 'ArrowRight');
    await drawn(page, `document.documentElement.dataset.theme !== 'light' && document.activeElement === ${radios}[0] && ${radios}[0].getAttribute('aria-checked') === 'true'`, 'the dark theme chosen by the arrow key');
  });
});
