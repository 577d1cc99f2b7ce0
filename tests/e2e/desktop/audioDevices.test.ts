import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { en } from '../../../web/src/i18n/en.ts';
import { connectToApp, type PageSession } from '../lib/cdp.ts';
import { startDevserver, type Devserver } from '../lib/devserver.ts';
import { ARTIFACTS } from '../lib/paths.ts';
import { exitCodeOf } from '../lib/process.ts';
import { startShell, type Shell } from '../lib/shell.ts';
import { throwawayUser } from '../lib/throwawayUser.ts';
import { shows } from '../lib/windowScreen.ts';
import { settledScreenshot, startDisplay, waitForWindow, type Display } from '../lib/x11.ts';

// The microphone and speaker a person chose in the desktop window stay chosen when the program
// starts again: the window's engine hands out new device ids with every page it loads.

const q = JSON.stringify;
const MIC = 'Fake Audio Input 2';
const SPEAKER = 'Fake Audio Output 2';

describe('the chosen audio devices in the desktop window', () => {
  const user = throwawayUser('parlune-devices-');
  const shots = join(ARTIFACTS, 'devices');
  let display: Display;
  let dev: Devserver;
  let shell: Shell | undefined;
  let page: PageSession;
  let windowId: string;

  const env: NodeJS.ProcessEnv = { ...user.env, LANG: 'en_US.UTF-8', LANGUAGE: 'en', QTWEBENGINE_CHROMIUM_FLAGS: '--use-fake-device-for-media-stream' };
  const start = async () => {
    shell = await startShell(display, [], env);
    windowId = await waitForWindow(display, 'Parlune');
    page = await connectToApp(shell.debugPort);
  };
  const quit = async () => {
    // As the tray's item quits: a killed process may not have written its storage yet.
    await page.evaluate(`void setTimeout(() => window.__PARLUNE_BRIDGE__.invoke('plugin:process|exit'), 50)`);
    assert.equal(await exitCodeOf(shell!.child), 0);
    page.close();
    shell = undefined;
  };
  const see = (expression: string, what: string) => shows(page, expression, what, 120_000);
  /** Clicks the first element of `selector` (holding `text`) once it is there. */
  const press = async (selector: string, text = '') => {
    const el = `[...document.querySelectorAll(${q(selector)})].find((e) => e.textContent.includes(${q(text)}))`;
    await see(`!!${el}`, `${selector} "${text}"`);
    await page.evaluate(`${el}.click()`, { userGesture: true });
  };
  const openRoom = async (title: string) => {
    await page.evaluate(`document.querySelector(${q(`.home input[placeholder=${q(en.roomNamePlaceholder)}]`)}).focus()`);
    await page.send('Input.insertText', { text: title });
    await press('form.action-card button[type="submit"]', en.openRoom);
    await see(`document.querySelector('.shell[data-view="room"] .invite-code') && !document.querySelector('.connecting-overlay')`, 'the open room');
  };
  const selectShows = (row: string) => page.evaluate<string>(`document.querySelector('.modal.settings .select-btn[aria-label=${q(row)}]').textContent`);
  const choose = async (row: string, label: string) => {
    await press(`.modal.settings .select-btn[aria-label=${q(row)}]`);
    await press('.select-menu [role="option"]', label);
    await see(`document.querySelector('.modal.settings .select-btn[aria-label=${q(row)}]').textContent === ${q(label)}`, `${label} chosen`);
  };
  /** The ids the page's engine gives the two devices now. */
  const idsNow = () =>
    page.evaluate<string[]>(`navigator.mediaDevices.enumerateDevices().then((l) => [${q(MIC)}, ${q(SPEAKER)}].map((name) => l.find((d) => d.label === name)?.deviceId ?? ''))`);

  before(async () => {
    mkdirSync(shots, { recursive: true });
    display = await startDisplay({ windowManager: true });
    dev = await startDevserver();
  });
  after(async () => {
    page?.close();
    await shell?.stop();
    await dev?.stop();
    await display?.stop();
    user.remove();
  });

  it('chooses a microphone and a speaker, starts again, and finds both still chosen', async () => {
    await start();
    await press('.welcome .btn.ghost', en.continueGuest);
    await page.evaluate(`document.querySelector('.home .profile-card .field-row input').focus()`);
    await page.send('Input.insertText', { text: 'Ada' });
    await openRoom('Studio');
    await press(`.topbar button[title=${q(en.settings)}]`);
    await see(`[...document.querySelectorAll('.modal.settings .select-btn')].length === 2`, 'the settings');
    await choose(en.micDevice, MIC);
    await choose(en.speakerDevice, SPEAKER);
    await settledScreenshot(display, windowId, join(shots, 'chosen-window.png'));
    const before = await idsNow();
    assert.deepEqual(await page.evaluate(`[localStorage.getItem('tw.micId'), localStorage.getItem('tw.speakerId')]`), before);
    await quit();

    await start();
    await see(`!!document.querySelector('.shell[data-view="home"]')`, 'the home screen of the guest').catch(async (e: Error) => {
      await settledScreenshot(display, windowId, join(shots, 'restarted-window.png'));
      throw new Error(`${e.message}; the window shows ${await page.evaluate(`JSON.stringify([document.querySelector('.shell')?.dataset.view, Object.keys(localStorage)])`)}`);
    });
    await openRoom('Studio again');
    await press(`.topbar button[title=${q(en.settings)}]`);
    await see(`[...document.querySelectorAll('.modal.settings .select-btn')].length === 2`, 'the settings after the start');
    await see(`document.querySelector('.modal.settings .select-btn[aria-label=${q(en.micDevice)}]')?.textContent === ${q(MIC)}`, `${MIC} still chosen`).catch(async (e: Error) => {
      throw new Error(`${e.message}; the selects show ${q([await selectShows(en.micDevice), await selectShows(en.speakerDevice)])}`);
    });
    assert.equal(await selectShows(en.speakerDevice), SPEAKER);
    await settledScreenshot(display, windowId, join(shots, 'still-chosen-window.png'));
    // The engine named the devices anew; the choice follows them under their new ids.
    const now = await idsNow();
    assert.notDeepEqual(now, before, 'the engine kept the ids: this start proves nothing');
    assert.deepEqual(await page.evaluate(`[localStorage.getItem('tw.micId'), localStorage.getItem('tw.speakerId')]`), now);
    await quit();
  });
});
