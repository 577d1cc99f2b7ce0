import { after, before } from 'node:test';
import { launchBrowser } from './browser.ts';
import { startDevserver, type Devserver } from './devserver.ts';

export interface WebSuite {
  dev: Devserver;
  browser: Awaited<ReturnType<typeof launchBrowser>>;
}

/** The devserver serving the built interface, and Chromium, for the tests of the calling suite; filled in before they run. */
export function useDevserverAndBrowser(): WebSuite {
  const suite = {} as WebSuite;
  before(async () => {
    suite.dev = await startDevserver();
    suite.browser = await launchBrowser();
  });
  after(async () => {
    await suite.browser?.dispose();
    await suite.dev?.stop();
  });
  return suite;
}
