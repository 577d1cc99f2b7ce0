import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { ARTIFACTS } from '../lib/paths.ts';
import { startRoomHarness, type RoomHarness } from '../lib/rooms.ts';
import { PATIENCE_MS } from '../lib/patience.ts';

// What the probes of pages/shell hand over: the shell's inputs of three panels.
interface Probed {
  HomeScreen: {
    onToast(text: string): void;
    onJoin(code: string | null, micOn: boolean, title?: string): void;
    account: {
      register(fields: Record<string, string>): Promise<void>;
      verify(email: string, code: string, password: string): Promise<unknown>;
    };
  };
  TopBar: { onSignOut(): void; name: string };
}
declare global {
  interface Window {
    panels: Partial<Probed>;
  }
}

let h: RoomHarness;

/** The shell page as a guest named Ada, on the home screen. */
async function guestPage(name: string, before?: (page: Page) => Promise<unknown>): Promise<Page> {
  const page = await h.page(name);
  await page.evaluate(() => {
    localStorage.clear();
    localStorage.setItem('tw.guest', 'true');
    localStorage.setItem('tw.guestName', '"Ada"');
  });
  await before?.(page);
  await page.reload();
  await page.waitForFunction(() => window.panels?.HomeScreen !== undefined, null, { timeout: PATIENCE_MS });
  return page;
}

/** Resolves once the page has run a task after everything queued before it (React renders in such tasks). */
const settled = (page: Page) =>
  page.evaluate(() => new Promise((done) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = done;
    channel.port2.postMessage(0);
  }).then(() => null));

/** Waits for the room view; fails with the join card's error. */
async function roomOpens(page: Page): Promise<void> {
  await page
    .waitForFunction(() => document.querySelector('.shell')?.getAttribute('data-view') === 'room', null, { timeout: PATIENCE_MS })
    .catch(async (e: Error) => assert.fail(`${e.message}; join error: ${await page.evaluate(() => String((window.panels.HomeScreen as { error?: unknown })?.error))}`));
}

describe('the application shell in Chromium', () => {
  before(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    h = await startRoomHarness({
      page: 'tests/e2e/browser/pages/shell',
      ready: 'panels',
      alias: {
        '../home/HomeScreen': 'tests/e2e/browser/pages/shell/probeHome.ts',
        '../frame': 'tests/e2e/browser/pages/shell/probeFrame.ts',
      },
    });
  });
  after(async () => {
    await h?.stop();
  });

  it('covers the window while a delayed token holds the join, and for a while after the room opened', async () => {
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    let asked!: () => void;
    const tokenAsked = new Promise<void>((r) => (asked = r));
    const page = await guestPage('overlay', (p) =>
      p.route(/\/api\/token$/, async (route) => {
        asked();
        await held;
        await route.continue();
      }),
    );
    // Every change of the view and the overlay, with the time it was seen.
    // Written as text: the page gets no helpers of the test's compiler.
    await page.evaluate(`(() => {
      const seen = (window.seen = []);
      const note = () => {
        const view = document.querySelector('.shell')?.getAttribute('data-view') ?? null;
        const overlay = !!document.querySelector('.connecting-overlay');
        const last = seen.at(-1);
        if (!last || last[1] !== view || last[2] !== overlay) seen.push([performance.now(), view, overlay]);
      };
      new MutationObserver(note).observe(document.body, { subtree: true, childList: true, attributes: true });
      note();
    })()`);
    await page.evaluate(() => window.panels.HomeScreen!.onJoin(null, true, 'Den'));
    await tokenAsked;
    await page.locator('.connecting-overlay[role="status"][aria-live="polite"] .connecting-box .spinner[aria-hidden="true"]').waitFor({ state: 'attached', timeout: PATIENCE_MS });
    // The join may be given up from under the cover.
    assert.equal(await page.locator('.connecting-overlay').innerText(), 'Connecting to the room…\nCancel');
    await page.screenshot({ path: join(ARTIFACTS, 'shell-overlay-chromium.png') });
    release();
    await roomOpens(page);
    await page.locator('.connecting-overlay').waitFor({ state: 'detached', timeout: PATIENCE_MS });
    const seen = await page.evaluate(() => (window as unknown as { seen: Array<[number, string, boolean]> }).seen);
    const states = seen.map(([, v, o]) => `${v}${o ? ' + overlay' : ''}`);
    assert.deepEqual(states, ['home', 'home + overlay', 'room + overlay', 'room'], JSON.stringify(seen));
    // Timers never fire early: the overlay goes no sooner than 900 ms after connecting ended,
    // however long the room screen took to draw.
    const ended = await page.evaluate(() => (window as unknown as { connectingEnded?: number }).connectingEnded);
    assert.ok(ended !== undefined && seen[3]![0] - ended >= 890, JSON.stringify({ ended, seen }));
    await page.close();
  });

  it('signs out of a room by leaving it first, then ending the session, and shows the welcome screen', async () => {
    const page = await guestPage('signout');
    const email = 'shell.e2e@example.test';
    const password = 'correct horse 1';
    await page.evaluate(([e, p]) => window.panels.HomeScreen!.account.register({ email: e!, password: p!, displayName: 'Ada S', firstName: 'Ada', lastName: 'S' }), [email, password]);
    const mail = (await (await fetch(`http://127.0.0.1:${(h.dev.server.address() as { port: number }).port}/__mail`)).json()) as Array<{ to: string; purpose: string; code: string }>;
    const code = mail.filter((m) => m.to === email && m.purpose === 'verify').at(-1)!.code;
    await page.evaluate(([e, c, p]) => window.panels.HomeScreen!.account.verify(e!, c!, p!), [email, code, password]);
    await page.waitForFunction(() => window.panels.TopBar?.name === 'Ada S', null, { timeout: PATIENCE_MS });

    await page.evaluate(() => window.panels.HomeScreen!.onJoin(null, true, 'Den'));
    await roomOpens(page);
    h.dev.log.clear();
    await page.evaluate(() => window.panels.TopBar!.onSignOut());
    await page.locator('.shell.welcome-shell').waitFor({ state: 'attached', timeout: PATIENCE_MS });
    const steps = h.dev.log.all()
      .map((r) => (r.method === 'SIGNAL' && r.body.includes('"leave"') ? 'leave' : `${r.method} ${r.path}`))
      .filter((s) => s === 'leave' || s === 'POST /api/me/logout');
    assert.deepEqual(steps, ['leave', 'POST /api/me/logout']);
    assert.equal(await page.evaluate(() => [localStorage.getItem('tw.session'), localStorage.getItem('tw.guest')].join()), ',false');
    await page.close();
  });

  // Last: the clock is faked for the whole browser context from here on.
  it('shows a toast for 1,800 ms after its last change, and the same text again does not restart it', async () => {
    const page = await guestPage('toast', (p) => p.clock.install());
    await page.clock.pauseAt(new Date(Date.now() + 60_000));
    await page.evaluate(() => window.panels.HomeScreen!.onToast('Copied'));
    await page.locator('.toast').waitFor({ timeout: PATIENCE_MS });
    await page.screenshot({ path: join(ARTIFACTS, 'shell-toast-chromium.png') });
    await page.clock.runFor(1000);
    await page.evaluate(() => window.panels.HomeScreen!.onToast('Copied'));
    await page.clock.runFor(799);
    await settled(page);
    assert.equal(await page.locator('.toast').textContent(), 'Copied');
    await page.clock.runFor(1);
    await page.locator('.toast').waitFor({ state: 'detached', timeout: PATIENCE_MS });
    await page.close();
  });
});
