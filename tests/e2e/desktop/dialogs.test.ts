import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { before, describe, it } from 'node:test';
import { reloadWith } from '../lib/cdp.ts';
import { useDesktop } from '../lib/desktopSuite.ts';
import { ARTIFACTS, DIALOGS_SHELL } from '../lib/paths.ts';
import { screenshot } from '../lib/x11.ts';
import { until } from '../lib/patience.ts';
import { drawn } from '../lib/windowScreen.ts';

// The account, settings and bug-report dialogs in the real window (the program variant that
// embeds their host page), with the shell's start-with-the-system service answering for real.

const SHOTS = join(ARTIFACTS, 'dialogs');
const PASSWORD = 'desktop dialog passphrase';

/** Types into the dialog's input of `label` as React sees typing: through the native setter and an input event. */
const typeInto = (label: string, value: string) => `(() => {
  const l = [...document.querySelectorAll('.modal label')].find((x) => x.textContent === ${JSON.stringify(label)});
  const input = document.getElementById(l.htmlFor);
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, ${JSON.stringify(value)});
  input.dispatchEvent(new Event('input', { bubbles: true }));
  return true;
})()`;
const SUBMIT = `(document.querySelector('.modal form button[type="submit"]').click(), true)`;

describe('the account, settings and bug-report dialogs in the desktop window', () => {
  const desktop = useDesktop({ program: { binary: DIALOGS_SHELL } });

  const ready = () => drawn(desktop.page, `'dialogs' in window`, 'the dialogs page');
  /** A screenshot once the window shows the same picture twice in a row. */
  async function shot(name: string, drawn: string) {
    await until(`${name} drawn`, () => desktop.page.evaluate<boolean>(`document.querySelector(${JSON.stringify(drawn)}) !== null`));
    const file = join(SHOTS, `${name}-desktop.png`);
    let last = '';
    for (let i = 0; i < 20; i++) {
      await desktop.page.evaluate('new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))');
      await screenshot(desktop.display, desktop.windowId, file);
      const now = readFileSync(file).toString('base64');
      if (now === last) return;
      last = now;
    }
  }
  const lastCode = async (to: string, purpose: string) => {
    const mail = (await (await fetch(`${desktop.dev.api}/__mail`)).json()) as Array<{ to: string; purpose: string; code: string }>;
    return mail.filter((m) => m.to === to && m.purpose === purpose).at(-1)!.code;
  };

  before(async () => {
    mkdirSync(SHOTS, { recursive: true });
    await ready();
  });

  it('creates and removes the start-with-the-system entry with the settings switch', async () => {
    const entry = join(desktop.display.env.XDG_CONFIG_HOME!, 'autostart', 'Parlune.desktop');
    await desktop.page.evaluate(`window.dialogs.open('settings')`);
    const switchState = () => desktop.page.evaluate<string | null>(`document.querySelector('[role="switch"]')?.getAttribute('aria-checked') ?? null`);
    // The stored choice is applied at start: on by default.
    await until('the switch shows the applied choice', async () => (await switchState()) === 'true');
    assert.equal(readFileSync(entry, 'utf8').match(/^Exec=(.*)$/m)?.[1], `${resolve(DIALOGS_SHELL)} --minimized`);
    await shot('settings-dark-autostart-on', '[role="switch"].on');

    await desktop.page.evaluate(`(document.querySelector('[role="switch"]').click(), true)`);
    await until('the switch is off', async () => (await switchState()) === 'false');
    await until('the entry is gone', async () => !existsSync(entry));
    assert.equal(await desktop.page.evaluate(`localStorage.getItem('tw.autostart')`), '0');

    await desktop.page.evaluate(`(document.querySelector('[role="switch"]').focus(), document.querySelector('[role="switch"]').dispatchEvent(new KeyboardEvent('keydown', { key: ' ', bubbles: true })), true)`);
    await until('the switch is on again', async () => (await switchState()) === 'true');
    await until('the entry is back', async () => existsSync(entry));
  });

  it('shows the settings in the light theme and in Turkish, with the device hint where the names are missing', async () => {
    await reloadWith(desktop.page, { 'tw.theme': 'light' });
    await ready();
    await desktop.page.evaluate(`(window.dialogs.lang('tr'), window.dialogs.open('settings'), true)`);
    // The hint follows the microphones the dialog holds: once they are the ones the webview lists, its presence is settled.
    const listed = await desktop.page.evaluate<number>(`navigator.mediaDevices.enumerateDevices().then((d) => d.filter((x) => x.kind === 'audioinput').length)`);
    await until('the dialog holds the microphones the webview lists', async () => (await desktop.page.evaluate<number>('window.dialogs.state().inputs')) === listed);
    const hint = await desktop.page.evaluate<boolean>(`document.querySelector('.set-note') !== null`);
    await shot('settings-light-tr', '.modal.settings');
    await desktop.page.evaluate(`(document.querySelector('.set-body').scrollTop = 1e6, true)`);
    await shot('settings-light-tr-appearance', '.modal.settings');
    // The window grants no microphone without asking, so the hint's presence follows what the webview lists.
    const labels = await desktop.page.evaluate<boolean>(`navigator.mediaDevices.enumerateDevices().then((d) => d.some((x) => x.kind === 'audioinput' && !x.label))`);
    assert.equal(hint, labels);
    await reloadWith(desktop.page, { 'tw.theme': 'dark' });
    await ready();
  });

  it('registers, is asked for the code of an unverified sign-in, verifies and edits the profile', async () => {
    const email = 'desktop.user@example.test';
    await desktop.page.evaluate(`(window.dialogs.open('account', 'register'), true)`);
    await shot('account-register-en', '.modal .tabs');
    await desktop.page.evaluate(
      `window.dialogs.account.register({ email: ${JSON.stringify(email)}, password: ${JSON.stringify(PASSWORD)}, displayName: 'Desk', firstName: 'Desk', lastName: 'Top' }).then(() => true)`,
    );
    await desktop.page.evaluate(`(window.dialogs.open('account', 'login'), true)`);
    await until('the sign-in form', () => desktop.page.evaluate<boolean>(`document.querySelector('.modal input[type="email"]') !== null`));
    await desktop.page.evaluate(typeInto('E-mail', email));
    await desktop.page.evaluate(typeInto('Password', PASSWORD));
    await desktop.page.evaluate(SUBMIT);
    await until('the verify mode names the address', () =>
      desktop.page.evaluate<boolean>(`document.querySelector('.modal .lead')?.textContent?.includes(${JSON.stringify(email)}) ?? false`));
    await desktop.page.evaluate(typeInto('6-digit code', await lastCode(email, 'verify')));
    await shot('account-verify-en', '.modal input.code');
    await desktop.page.evaluate(SUBMIT);
    await until('signed in', () => desktop.page.evaluate<boolean>(`window.dialogs.done.includes('login') && window.dialogs.state().user?.email === ${JSON.stringify(email)}`));

    await desktop.page.evaluate(`(window.dialogs.open('account', 'profile'), true)`);
    await shot('account-profile-en', '.modal .photo-row');
    await desktop.page.evaluate(typeInto('Display name', 'Desk Top'));
    await desktop.page.evaluate(typeInto('Username', 'desk_top'));
    await desktop.page.evaluate(SUBMIT);
    await until('the profile saved', () => desktop.page.evaluate<boolean>(`window.dialogs.done.includes('profile')`));
    assert.deepEqual(await desktop.page.evaluate(`(({ displayName, handle }) => ({ displayName, handle }))(window.dialogs.state().user)`), { displayName: 'Desk Top', handle: 'desk_top' });
  });
});
