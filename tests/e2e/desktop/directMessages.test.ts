import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { launchBrowser } from '../lib/browser.ts';
import { reloadWith, type PageSession } from '../lib/cdp.ts';
import { useDesktop } from '../lib/desktopSuite.ts';
import { PATIENCE_MS, until } from '../lib/patience.ts';
import { ARTIFACTS } from '../lib/paths.ts';
import { befriend, keysPublished, signedUpPerson, signInOnPage } from '../lib/people.ts';
import { screenshot, settledScreenshot } from '../lib/x11.ts';

// A direct message each way between the desktop window and a friend in Chromium.

describe('direct messages between the desktop window and Chromium', () => {
  const home = mkdtempSync(join(tmpdir(), 'parlune-home-'));
  mkdirSync(join(home, 'runtime'), { mode: 0o700 });
  // The window starts once its person has signed in in Chromium.
  const desktop = useDesktop({ program: false });
  let browser: Awaited<ReturnType<typeof launchBrowser>>;
  before(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.dispose();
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
    const { dev } = desktop;
    const [ada, bo] = await Promise.all([signedUpPerson(dev.api, 'Ada', 'dw'), signedUpPerson(dev.api, 'Bo', 'dw')]);
    // Friends before either signs in, and Bo in with his key before the window starts: the window's
    // first look at its friends finds him, instead of the friends loop's next pass 20 s on.
    await befriend(dev.api, ada, bo);
    const peer: Page = await browser.newPage();
    // The window's person signs in once in Chromium; the window starts with what that stored.
    const adaStored = await signInOnPage(peer, dev.web, ada);
    await signInOnPage(peer, dev.web, bo);
    await peer.goto(dev.web);
    await keysPublished(dev.api, [bo]);

    await desktop.start({
      env: () => ({
        HOME: home,
        XDG_DATA_HOME: undefined,
        XDG_CACHE_HOME: undefined,
        XDG_CONFIG_HOME: join(home, 'config'),
        XDG_RUNTIME_DIR: join(home, 'runtime'),
      }),
    });
    const window = desktop.page;
    await reloadWith(window, { ...adaStored, 'tw.lang': '"en"' });
    await until('the signed-in rail', () => window.evaluate<boolean>(`!!document.querySelector('.friends-rail .rail-tabs')`));

    await keysPublished(dev.api, [ada]);
    await until('Bo in the window', () => openRow(window, 'Bo'));
    await window.evaluate(`document.querySelector('form.dm-compose > input').focus()`);
    await window.send('Input.insertText', { text: 'from the <i>window</i>' });
    await window.evaluate(`document.querySelector('form.dm-compose > button.send').click()`);
    await until('the sent message', async () => (await bubbles(window)).includes('from the <i>window</i>'));

    const row = peer.locator('.friends-rail ul.friends > li', { has: peer.locator('.m-name', { hasText: 'Ada' }) });
    await row.waitFor({ timeout: PATIENCE_MS });
    await row.click();
    await peer.locator('.dm-msg:not(.mine) .dm-bubble', { hasText: 'from the <i>window</i>' }).waitFor({ timeout: PATIENCE_MS });
    await peer.locator('form.dm-compose > input').fill('and back from Chromium');
    await peer.locator('form.dm-compose > input').press('Enter');

    const got = await until('the reply in the window', async () => {
      const b = await bubbles(window);
      return b.length === 2 && b;
    });
    assert.deepEqual(got, ['from the <i>window</i>', 'and back from Chromium']);
    assert.deepEqual(await window.evaluate(`[document.querySelectorAll('.dm-bubble i').length, document.querySelector('.dm-msg:not(.mine)') !== null]`), [0, true]);
    // The window presents a new frame a little after the page drew it: the picture is taken once
    // the window shows a drawn page and has stopped changing. Nothing is asserted on it.
    const shoot = async (name: string) => {
      const file = join(ARTIFACTS, `social-${name}-window.png`);
      await window.evaluate('new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))');
      await until('a drawn frame', async () => (await screenshot(desktop.display, desktop.windowId, file)) >= 100);
      await settledScreenshot(desktop.display, desktop.windowId, file);
    };
    await shoot('conversation-en');
    for (const [index, name] of [[1, 'requests'], [2, 'blocked'], [0, 'all']] as const) {
      await window.evaluate(`document.querySelectorAll('.friends-rail .rail-tabs > button')[${index}].click()`);
      await shoot(`rail-${name}-en`);
    }
    await reloadWith(window, { 'tw.lang': '"tr"' });
    await until('Bo in the Turkish window', () => openRow(window, 'Bo'));
    await until('the conversation again', async () => (await bubbles(window)).length === 2);
    await shoot('conversation-tr');
  });
});
