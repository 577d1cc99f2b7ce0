import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { useDevserverAndBrowser } from '../lib/webSuite.ts';

describe('web interface in Chromium', () => {
  const suite = useDevserverAndBrowser();

  it('renders its root and reaches the service', async () => {
    await suite.dev.clearLog();
    const page = await suite.browser.newPage();
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(suite.dev.web);
    await page.locator('main[data-service="online"]').waitFor({ timeout: 10_000 });
    assert.match(await page.locator('#root').innerText(), /Parlune/);
    const health = (await suite.dev.log()).filter((r) => r.path === '/health');
    assert.equal(health.length, 1);
    assert.equal(health[0]!.headers.origin, new URL(suite.dev.web).origin);
    assert.deepEqual(errors, []);
  });
});
