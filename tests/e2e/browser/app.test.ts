import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { useDevserverAndBrowser } from '../lib/webSuite.ts';

describe('web interface in Chromium', () => {
  const suite = useDevserverAndBrowser();

  it('renders its root and reaches the service', async () => {
    await suite.dev.clearLog();
    const page = await suite.browser.newPage();
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(suite.dev.web);
    await page.locator('main[data-service="online"]').waitFor({ timeout: 30_000 });
    assert.match(await page.locator('#root').innerText(), /Parlune/);
    const health = (await suite.dev.log()).filter((r) => r.path === '/health');
    assert.equal(health.length, 1);
    assert.equal(health[0]!.headers.origin, new URL(suite.dev.web).origin);
    assert.deepEqual(errors, []);
  });

  /** Opens the app; returns what it threw and what it warned about. */
  async function open(setup: (page: Page) => Promise<unknown> = async () => undefined) {
    const page = await suite.browser.newPage();
    const errors: string[] = [];
    const warnings: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => m.type() === 'warning' && warnings.push(m.text()));
    await setup(page);
    await page.goto(suite.dev.web);
    await page.locator('main[data-service="online"]').waitFor({ timeout: 30_000 });
    return { page, errors, warnings };
  }

  it('fetches the manifest once and prefetches every sound it names', async () => {
    // An earlier page may have filled the cache, and cached sounds are not asked for again.
    const emptyCache = async (page: Page) => (await page.context().newCDPSession(page)).send('Network.clearBrowserCache');
    await suite.dev.clearLog();
    const { page, errors } = await open(emptyCache);
    const sfx = async () => (await suite.dev.log()).filter((r) => r.path.startsWith('/sfx/')).map((r) => r.path).sort();
    const expected = ['/sfx/boop.wav', '/sfx/ding.wav', '/sfx/join.wav', '/sfx/leave.wav', '/sfx/manifest.json'];
    for (let i = 0; i < 300 && (await sfx()).length < expected.length; i++) await page.waitForTimeout(100);
    assert.deepEqual(await sfx(), expected);
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('keeps working, and only logs, when the manifest is broken or a sound cannot be fetched', async () => {
    const broken = await open((page) => page.route(/\/sfx\/manifest\.json$/, (r) => r.fulfill({ status: 200, contentType: 'application/json', body: '{"clips": [' })));
    const failed = await open((page) => page.route(/\/sfx\/join\.wav$/, (r) => r.abort('connectionfailed')));
    for (const { page } of [broken, failed]) await page.waitForTimeout(500);
    assert.deepEqual([...broken.errors, ...failed.errors], []);
    assert.ok(broken.warnings.some((w) => w.startsWith('sfx manifest unavailable')), broken.warnings.join('\n'));
    assert.ok(failed.warnings.some((w) => w.startsWith('sfx prefetch failed') && w.includes('/sfx/join.wav')), failed.warnings.join('\n'));
    await broken.page.close();
    await failed.page.close();
  });
});
