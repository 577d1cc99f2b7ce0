import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { launchBrowser } from '../lib/browser.ts';
import { connectToApp, reloadWith, type PageSession } from '../lib/cdp.ts';
import { startDevserver, type Devserver } from '../lib/devserver.ts';
import { ARTIFACTS } from '../lib/paths.ts';
import { befriend, keysPublished, signedUpPerson, signInOnPage } from '../lib/people.ts';
import { startShell, type Shell } from '../lib/shell.ts';
import { screenshot, startDisplay, waitForWindow, type Display } from '../lib/x11.ts';

// A direct message each way between the desktop window and a friend in Chromium.

// The friends loop refreshes every 20 s; a busy machine gets some more.
const LOOP = 60_000;

async function until<T>(what: string, get: () => Promise<T>, ok: (v: T) => boolean, timeoutMs = LOOP): Promise<T> {
  const end = Date.now() + timeoutMs;
  for (;;) {
    // A probe that meets the page between two documents tries again.
    const value = await get().catch(() => undefined as T);
    if (ok(value)) return value;
    if (Date.now() > end) throw new Error(`${what}: still ${JSON.stringify(value)}`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

describe('direct messages between the desktop window and Chromium', () => {
  let display: Display;
  let dev: Devserver;
  let shell: Shell;
  let browser: Awaited<ReturnType<typeof launchBrowser>>;
  let home: string;
  before(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    home = mkdtempSync(join(tmpdir(), 'parlune-home-'));
    mkdirSync(join(home, 'runtime'), { mode: 0o700 });
    display = await startDisplay();
    dev = await startDevserver();
    browser = await launchBrowser();
  });
  after(async () => {
    await shell?.stop();
    await browser?.dispose();
    await dev?.stop();
    await display?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  /** Clicks the friend row named `name` in the window's rail; false while there is none. */
  const openRow = (window: PageSession, name: string) =>
    window.evaluate<boolean>(`(() => {
      const row = [...document.querySelectorAll('.friends-rail ul.friends > li')].find((li) => li.querySelector('.m-name')?.textContent === ${JSON.stringify(name)});
      row?.click();
      return !!row;
    })()`);
  const bubbles = (window: PageSession) => window.evaluate<string[]>(`[...document.querySelectorAll('.dm-log .dm-msg .dm-bubble')].map((b) => b.textContent)`);

  it('sends from the window, hears the reply, and shows both as text', async () => {
    const [ada, bo] = await Promise.all([signedUpPerson(dev.api, 'Ada', 'dw'), signedUpPerson(dev.api, 'Bo', 'dw')]);
    const peer: Page = await browser.newPage();
    // The window's person signs in once in Chromium; the window starts with what that stored.
    const adaStored = await signInOnPage(peer, dev.web, ada);
    await signInOnPage(peer, dev.web, bo);
    await peer.goto(dev.web);

    shell = await startShell(display, [], {
      HOME: home,
      XDG_DATA_HOME: undefined,
      XDG_CACHE_HOME: undefined,
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_RUNTIME_DIR: join(home, 'runtime'),
    });
    const windowId = await waitForWindow(display, 'Parlune');
    const window = await connectToApp(shell.debugPort);
    await reloadWith(window, { ...adaStored, 'tw.lang': '"en"' });
    await until('the signed-in rail', () => window.evaluate<boolean>(`!!document.querySelector('.friends-rail .rail-tabs')`), Boolean);

    await keysPublished(dev.api, [ada, bo]);
    await befriend(dev.api, ada, bo);
    await until('Bo in the window', () => openRow(window, 'Bo'), Boolean);
    await window.evaluate(`document.querySelector('form.dm-compose > input').focus()`);
    await window.send('Input.insertText', { text: 'from the <i>window</i>' });
    await window.evaluate(`document.querySelector('form.dm-compose > button.send').click()`);
    await until('the sent message', () => bubbles(window), (b) => b.includes('from the <i>window</i>'));

    const row = peer.locator('.friends-rail ul.friends > li', { has: peer.locator('.m-name', { hasText: 'Ada' }) });
    await row.waitFor({ timeout: LOOP });
    await row.click();
    await peer.locator('.dm-msg:not(.mine) .dm-bubble', { hasText: 'from the <i>window</i>' }).waitFor({ timeout: LOOP });
    await peer.locator('form.dm-compose > input').fill('and back from Chromium');
    await peer.locator('form.dm-compose > input').press('Enter');

    const got = await until('the reply in the window', () => bubbles(window), (b) => b.length === 2);
    assert.deepEqual(got, ['from the <i>window</i>', 'and back from Chromium']);
    assert.deepEqual(await window.evaluate(`[document.querySelectorAll('.dm-bubble i').length, document.querySelector('.dm-msg:not(.mine)') !== null]`), [0, true]);
    // The window presents a new frame a little after the page drew it; the pause only makes the
    // picture show the page as it is, nothing is asserted on it.
    const shoot = async (name: string) => {
      await window.evaluate('new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => r(true), 300))))');
      await until('a drawn frame', () => screenshot(display, windowId, join(ARTIFACTS, `social-${name}-window.png`)), (colours) => colours >= 100, 20_000);
    };
    await shoot('conversation-en');
    for (const [index, name] of [[1, 'requests'], [2, 'blocked'], [0, 'all']] as const) {
      await window.evaluate(`document.querySelectorAll('.friends-rail .rail-tabs > button')[${index}].click()`);
      await shoot(`rail-${name}-en`);
    }
    await reloadWith(window, { 'tw.lang': '"tr"' });
    await until('Bo in the Turkish window', () => openRow(window, 'Bo'), Boolean);
    await until('the conversation again', () => bubbles(window), (b) => b.length === 2);
    await shoot('conversation-tr');
    window.close();
  });
});
