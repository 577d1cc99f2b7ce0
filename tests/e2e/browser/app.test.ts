import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { launchBrowser } from '../lib/browser.ts';
import { startDevserver, type Devserver } from '../lib/devserver.ts';

describe('web interface in Chromium', () => {
  let dev: Devserver;
  let browser: Awaited<ReturnType<typeof launchBrowser>>;
  before(async () => {
    dev = await startDevserver();
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.dispose();
    await dev?.stop();
  });

  it('renders its root and reaches the service', async () => {
    await dev.clearLog();
    const page = await browser.newPage();
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(dev.web);
    await page.locator('main[data-service="online"]').waitFor({ timeout: 10_000 });
    assert.match(await page.locator('#root').innerText(), /Parlune/);
    const health = (await dev.log()).filter((r) => r.path === '/health');
    assert.equal(health.length, 1);
    assert.equal(health[0]!.headers.origin, new URL(dev.web).origin);
    assert.deepEqual(errors, []);
  });
});
