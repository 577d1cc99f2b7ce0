import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { en } from '../../../web/src/i18n/en.ts';
import { useDesktop } from '../lib/desktopSuite.ts';
import { ARTIFACTS } from '../lib/paths.ts';
import { exitCodeOf } from '../lib/process.ts';
import { throwawayUser } from '../lib/throwawayUser.ts';
import { shows } from '../lib/windowScreen.ts';
import { settledScreenshot } from '../lib/x11.ts';

// The microphone and speaker a person chose in the desktop window stay chosen when the program
// starts again: the window's engine hands out new device ids with every page it loads.

const q = JSON.stringify;
const MIC = 'Fake Audio Input 2';
const SPEAKER = 'Fake Audio Output 2';

describe('the chosen audio devices in the desktop window', () => {
  const user = throwawayUser('parlune-devices-');
  const shots = join(ARTIFACTS, 'devices');
  // The program starts twice in the test.
  const desktop = useDesktop({ windowManager: true, program: false });

  const start = () =>
    desktop.start({ env: () => ({ ...user.env, LANG: 'en_US.UTF-8', LANGUAGE: 'en', QTWEBENGINE_CHROMIUM_FLAGS: '--use-fake-device-for-media-stream' }) });
  const quit = async () => {
    // As the tray's item quits: a killed process may not have written its storage yet.
    await desktop.page.evaluate(`void setTimeout(() => window.__PARLUNE_BRIDGE__.invoke('plugin:process|exit'), 50)`);
    assert.equal(await exitCodeOf(desktop.shell.child), 0);
  };
  const see = (expression: string, what: string) => shows(desktop.page, expression, what);
  /** Clicks the first element of `selector` (holding `text`) once it is there. */
  const press = async (selector: string, text = '') => {
    const el = `[...document.querySelectorAll(${q(selector)})].find((e) => e.textContent.includes(${q(text)}))`;
    await see(`!!${el}`, `${selector} "${text}"`);
    await desktop.page.evaluate(`${el}.click()`, { userGesture: true });
  };
  const openRoom = async (title: string) => {
    await desktop.page.evaluate(`document.querySelector(${q(`.home input[placeholder=${q(en.roomNamePlaceholder)}]`)}).focus()`);
    await desktop.page.send('Input.insertText', { text: title });
    await press('form.action-card button[type="submit"]', en.openRoom);
    await see(`document.querySelector('.shell[data-view="room"] .invite-code') && !document.querySelector('.connecting-overlay')`, 'the open room');
  };
  const selectShows = (row: string) => desktop.page.evaluate<string>(`document.querySelector('.modal.settings .select-btn[aria-label=${q(row)}]').textContent`);
  const choose = async (row: string, label: string) => {
    await press(`.modal.settings .select-btn[aria-label=${q(row)}]`);
    await press('.select-menu [role="option"]', label);
    await see(`document.querySelector('.modal.settings .select-btn[aria-label=${q(row)}]').textContent === ${q(label)}`, `${label} chosen`);
  };
  /** The ids the page's engine gives the two devices now. */
  const idsNow = () =>
    desktop.page.evaluate<string[]>(`navigator.mediaDevices.enumerateDevices().then((l) => [${q(MIC)}, ${q(SPEAKER)}].map((name) => l.find((d) => d.label === name)?.deviceId ?? ''))`);

  before(() => mkdirSync(shots, { recursive: true }));
  after(() => user.remove());

  it('chooses a microphone and a speaker, starts again, and finds both still chosen', async () => {
    await start();
    await press('.welcome .btn.ghost', en.continueGuest);
    await desktop.page.evaluate(`document.querySelector('.home .profile-card .field-row input').focus()`);
    await desktop.page.send('Input.insertText', { text: 'Ada' });
    await openRoom('Studio');
    await press(`.topbar button[title=${q(en.settings)}]`);
    await see(`[...document.querySelectorAll('.modal.settings .select-btn')].length === 2`, 'the settings');
    await choose(en.micDevice, MIC);
    await choose(en.speakerDevice, SPEAKER);
    await settledScreenshot(desktop.display, desktop.windowId, join(shots, 'chosen-window.png'));
    const before = await idsNow();
    assert.deepEqual(await desktop.page.evaluate(`[localStorage.getItem('tw.micId'), localStorage.getItem('tw.speakerId')]`), before);
    await quit();

    await start();
    await see(`!!document.querySelector('.shell[data-view="home"]')`, 'the home screen of the guest').catch(async (e: Error) => {
      await settledScreenshot(desktop.display, desktop.windowId, join(shots, 'restarted-window.png'));
      throw new Error(`${e.message}; the window shows ${await desktop.page.evaluate(`JSON.stringify([document.querySelector('.shell')?.dataset.view, Object.keys(localStorage)])`)}`);
    });
    await openRoom('Studio again');
    await press(`.topbar button[title=${q(en.settings)}]`);
    await see(`[...document.querySelectorAll('.modal.settings .select-btn')].length === 2`, 'the settings after the start');
    await see(`document.querySelector('.modal.settings .select-btn[aria-label=${q(en.micDevice)}]')?.textContent === ${q(MIC)}`, `${MIC} still chosen`).catch(async (e: Error) => {
      throw new Error(`${e.message}; the selects show ${q([await selectShows(en.micDevice), await selectShows(en.speakerDevice)])}`);
    });
    assert.equal(await selectShows(en.speakerDevice), SPEAKER);
    await settledScreenshot(desktop.display, desktop.windowId, join(shots, 'still-chosen-window.png'));
    // The engine named the devices anew; the choice follows them under their new ids.
    const now = await idsNow();
    assert.notDeepEqual(now, before, 'the engine kept the ids: this start proves nothing');
    assert.deepEqual(await desktop.page.evaluate(`[localStorage.getItem('tw.micId'), localStorage.getItem('tw.speakerId')]`), now);
    await quit();
  });
});
