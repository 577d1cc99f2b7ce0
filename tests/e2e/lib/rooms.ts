import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { createDevServer, type DevServer } from '../../../devserver/src/server.ts';
export { mintToken as roomToken } from '../../../devserver/src/rtc/testClient.ts';
import { DEFAULT_TIMING } from '../../../devserver/src/rtc/roomServer.ts';
import { createStaticServer } from '../../../devserver/src/staticFiles.ts';
import { listen } from './listen.ts';
import { ROOM_PING_TIMEOUT_S } from './paths.ts';
import { launchBrowser } from './browser.ts';
import { raiseRoomServerPriority } from './priority.ts';
import { buildTestPage } from './testPage.ts';
import { PATIENCE_MS, untilPasses } from './patience.ts';

type Browser = Awaited<ReturnType<typeof launchBrowser>>;

export interface RoomHarness {
  dev: DevServer;
  /** The devserver's ws origin: what a token reply's url is. */
  url: string;
  browser: Browser;
  /** A fresh page with the test page loaded (with `?as=<name>`), its ready global set. */
  page: (name: string) => Promise<Page>;
  stop: () => Promise<void>;
}

export interface RoomHarnessOptions {
  /** The page's folder (holding index.html), relative to the repository; the bare livekit-client page by default. */
  page?: string;
  /** The global the page sets once it is ready. */
  ready?: string;
  /** The devserver's port; a free one by default. */
  port?: number;
  /** A folder holding the page already built against `port`; `page` is then not built again. */
  built?: string;
  /** Test modules in place of the page's imports (see buildTestPage). */
  alias?: Record<string, string>;
}

/** The devserver (with its room server) in this process, the test page on its own origin, Chromium. */
export async function startRoomHarness(options: RoomHarnessOptions = {}): Promise<RoomHarness> {
  const { page: root = 'tests/e2e/rooms/page', ready = 'lk', built } = options;
  raiseRoomServerPriority();
  const dev = createDevServer({ roomTiming: { ...DEFAULT_TIMING, pingTimeout: ROOM_PING_TIMEOUT_S } });
  const port = await listen(dev.server, options.port).catch((e: Error) => {
    throw new Error(`${e.message}\n(is \`make run\` holding port ${options.port}?)`);
  });
  const url = `ws://127.0.0.1:${port}`;
  const pageDir = built ?? mkdtempSync(join(tmpdir(), 'parlune-room-page-'));
  if (!built) await buildTestPage(root, pageDir, `http://127.0.0.1:${port}`, options.alias);
  const pages = createStaticServer(pageDir);
  const pageOrigin = `http://127.0.0.1:${await listen(pages)}`;
  const browser = await launchBrowser();
  return {
    dev,
    url,
    browser,
    async page(name) {
      const page = await browser.newPage();
      // Playwright's own deadline is 30 s: a page loading on two busy cores may take longer.
      page.setDefaultTimeout(PATIENCE_MS);
      page.setDefaultNavigationTimeout(PATIENCE_MS);
      page.on('pageerror', (e) => console.log(`[${name}] page error: ${e.message}`));
      page.on('console', (m) => {
        // Refused tokens and a page holding the wrong key log errors on purpose.
        const expected = /Decryption failed|status of 401|Authentication failed/.test(m.text());
        if ((m.type() === 'error' && !expected) || process.env.ROOM_VERBOSE) console.log(`[${name}] ${m.type()}: ${m.text()}`);
      });
      await page.goto(`${pageOrigin}/?as=${encodeURIComponent(name)}`);
      await page.waitForFunction((global) => global in window, ready);
      return page;
    },
    async stop() {
      await browser.dispose();
      dev.rtc.close();
      for (const s of [dev.server, pages]) {
        s.closeAllConnections();
        s.close();
      }
      if (!built) rmSync(pageDir, { recursive: true, force: true });
    },
  };
}

/** A page the tests evaluate script in: a playwright page or the desktop window's DevTools session. */
export interface Evaluates {
  evaluate<T>(expression: string): Promise<T>;
}

/** As `untilPasses`, for the value `read` gives in the page; that value. */
export function untilInPage<T>(what: string, page: Evaluates, read: () => T | Promise<T>, check: (v: T) => boolean, ms = PATIENCE_MS): Promise<T> {
  return untilPasses(what, () => page.evaluate<T>(`(${read})()`), check, ms);
}
