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
import { nextShareFrame, shareNames } from '../lib/shareFrames.ts';
import { clickOn, shows } from '../lib/windowScreen.ts';
import { screenshot, settledScreenshot } from '../lib/x11.ts';

// A direct message each way between the desktop window and a friend in Chromium, and the window's
// screen shared with that friend alone.

describe('direct messages and a screen share between the desktop window and Chromium', () => {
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

  // Ada in the window and Bo in Chromium, friends, each with the other's conversation at hand.
  let peer: Page;
  let window: PageSession;
  before(async () => {
    const { dev } = desktop;
    const [ada, bo] = await Promise.all([signedUpPerson(dev.api, 'Ada', 'dw'), signedUpPerson(dev.api, 'Bo', 'dw')]);
    // Friends before either signs in, and Bo in with his key before the window starts: the window's
    // first look at its friends finds him, instead of the friends loop's next pass 20 s on.
    await befriend(dev.api, ada, bo);
    peer = await browser.newPage();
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
    window = desktop.page;
    await reloadWith(window, { ...adaStored, 'tw.lang': '"en"' });
    await until('the signed-in rail', () => window.evaluate<boolean>(`!!document.querySelector('.friends-rail .rail-tabs')`));

    await keysPublished(dev.api, [ada]);
  });
  // The window presents a new frame a little after the page drew it: the picture is taken once
  // the window shows a drawn page and has stopped changing. Nothing is asserted on it.
  const shoot = async (name: string) => {
    const file = join(ARTIFACTS, `social-${name}-window.png`);
    await window.evaluate('new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))');
    await until('a drawn frame', async () => (await screenshot(desktop.display, desktop.windowId, file)) >= 100);
    await settledScreenshot(desktop.display, desktop.windowId, file);
  };
  const adaRow = () => peer.locator('.friends-rail ul.friends > li', { has: peer.locator('.m-name', { hasText: 'Ada' }) });

  it('sends from the window, hears the reply, and shows both as text', async () => {
    await until('Bo in the window', () => openRow(window, 'Bo'));
    await window.evaluate(`document.querySelector('form.dm-compose > input').focus()`);
    await window.send('Input.insertText', { text: 'from the <i>window</i>' });
    await window.evaluate(`document.querySelector('form.dm-compose > button.send').click()`);
    await until('the sent message', async () => (await bubbles(window)).includes('from the <i>window</i>'));

    await adaRow().waitFor({ timeout: PATIENCE_MS });
    await adaRow().click();
    await peer.locator('.dm-msg:not(.mine) .dm-bubble', { hasText: 'from the <i>window</i>' }).waitFor({ timeout: PATIENCE_MS });
    await peer.locator('form.dm-compose > input').fill('and back from Chromium');
    await peer.locator('form.dm-compose > input').press('Enter');

    const got = await until('the reply in the window', async () => {
      const b = await bubbles(window);
      return b.length === 2 && b;
    });
    assert.deepEqual(got, ['from the <i>window</i>', 'and back from Chromium']);
    assert.deepEqual(await window.evaluate(`[document.querySelectorAll('.dm-bubble i').length, document.querySelector('.dm-msg:not(.mine)') !== null]`), [0, true]);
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

  it("shares the window's screen with Bo alone: Bo watches its frames, and the share ends for Bo when the window stops it", async () => {
    await reloadWith(window, { 'tw.lang': '"en"' });
    await until('Bo in the window', () => openRow(window, 'Bo'));
    await clickOn(window, '.dm-head button', 'Share screen');
    const stop = `[...document.querySelectorAll('.dm-head button')].find((b) => b.textContent.includes("Stop sharing"))`;
    // A share the window could not start says so in a toast.
    assert.equal(await shows(window, `(${stop} && 'sharing') || (document.querySelector('.toast')?.textContent === "Screen sharing could not start." && 'failed')`, 'its share with Bo on, or its failure'), 'sharing');

    await adaRow().click();
    // Bo learns of the share from its start message, and watches.
    await peer.locator('.dm-head button.btn.on').click({ timeout: PATIENCE_MS });
    const frame = await until("Bo decodes a frame of the window's screen", () => peer.evaluate<{ width: number; height: number } | null>(nextShareFrame('.dm-share')));
    assert.ok(frame.width > 0 && frame.height > 0, JSON.stringify(frame));
    assert.deepEqual(await peer.evaluate(shareNames('.dm-share')), ['Ada']);
    await shoot('share-with-friend-en');
    await peer.screenshot({ path: join(ARTIFACTS, 'social-share-watched-chromium.png') });

    await clickOn(window, '.dm-head button', 'Stop sharing');
    await peer.locator('.dm-share').waitFor({ state: 'detached', timeout: PATIENCE_MS });
    await shows(window, `!${stop} && !document.querySelector('.dm-share')`, 'its share ended');
  });
});
