import { mkdtempSync, rmSync } from 'node:fs';
import type { Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { Page } from 'playwright-core';
import { build } from 'vite';
import { createDevServer, type DevServer } from '../../../devserver/src/server.ts';
import type { SessionTiming } from '../../../devserver/src/rtc/session.ts';
export { mintToken as roomToken } from '../../../devserver/src/rtc/testClient.ts';
import { createStaticServer } from '../../../devserver/src/staticFiles.ts';
import { launchBrowser } from './browser.ts';
import { REPO } from './paths.ts';

type Browser = Awaited<ReturnType<typeof launchBrowser>>;

export interface RoomHarness {
  dev: DevServer;
  /** The devserver's ws origin: what a token reply's url is. */
  url: string;
  browser: Browser;
  /** A fresh page with the test page loaded, its window.lk ready. */
  page: (name: string) => Promise<Page>;
  stop: () => Promise<void>;
}

function listen(server: Server): Promise<number> {
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => ok((server.address() as AddressInfo).port)));
}

/** Builds the page that drives the real livekit-client (its e2ee worker included). */
async function buildPage(outDir: string): Promise<void> {
  await build({
    root: resolve(REPO, 'tests/e2e/rooms/page'),
    configFile: false,
    logLevel: 'warn',
    build: { outDir, emptyOutDir: true, target: 'chrome102', minify: false },
    worker: { format: 'es' },
  });
}

/** The devserver (with its room server) in this process, the test page on its own origin, Chromium. */
export async function startRoomHarness(timing?: SessionTiming): Promise<RoomHarness> {
  const pageDir = mkdtempSync(join(tmpdir(), 'parlune-room-page-'));
  await buildPage(pageDir);
  const dev = createDevServer({ roomTiming: timing });
  const url = `ws://127.0.0.1:${await listen(dev.server)}`;
  const pages = createStaticServer(pageDir);
  const pageOrigin = `http://127.0.0.1:${await listen(pages)}`;
  const browser = await launchBrowser();
  return {
    dev,
    url,
    browser,
    async page(name) {
      const page = await browser.newPage();
      page.on('pageerror', (e) => console.log(`[${name}] page error: ${e.message}`));
      page.on('console', (m) => {
        // Refused tokens and a page holding the wrong key log errors on purpose.
        const expected = /Decryption failed|status of 401|Authentication failed/.test(m.text());
        if ((m.type() === 'error' && !expected) || process.env.ROOM_VERBOSE) console.log(`[${name}] ${m.type()}: ${m.text()}`);
      });
      await page.goto(`${pageOrigin}/`);
      await page.waitForFunction(() => 'lk' in window);
      return page;
    },
    async stop() {
      await browser.dispose();
      dev.rtc.close();
      for (const s of [dev.server, pages]) {
        s.closeAllConnections();
        s.close();
      }
      rmSync(pageDir, { recursive: true, force: true });
    },
  };
}
