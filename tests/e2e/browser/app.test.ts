import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { ARTIFACTS, DEV_PORT } from '../lib/paths.ts';
import { useDevserverAndBrowser } from '../lib/webSuite.ts';
import { PATIENCE_MS, until, untilPasses } from '../lib/patience.ts';

/** The shell has drawn its first view. */
const READY = '.shell[data-view]';

describe('the interface starting in Chromium', () => {
  const suite = useDevserverAndBrowser();
  before(() => mkdirSync(ARTIFACTS, { recursive: true }));

  /** The page's language as a Turkish system gives it, the way the browser's own emulation sets it. */
  async function turkish(page: Page) {
    const cdp = await page.context().newCDPSession(page);
    const { userAgent } = (await cdp.send('Browser.getVersion')) as { userAgent: string };
    await cdp.send('Network.setUserAgentOverride', { userAgent, acceptLanguage: 'tr-TR' });
    await cdp.send('Emulation.setLocaleOverride', { locale: 'tr-TR' });
  }

  /**
   * Opens the app with exactly `stored` in its local storage (pages of one browser share it);
   * returns what it threw and what it warned about.
   */
  async function start(options: { stored?: Record<string, string>; setup?: (page: Page) => Promise<unknown> } = {}) {
    const page = await suite.browser.newPage();
    const errors: string[] = [];
    const warnings: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => m.type() === 'warning' && warnings.push(m.text()));
    await options.setup?.(page);
    // A blank page of the app's origin, so the storage is set before the app first reads it.
    const blank = `${suite.dev.web}/blank-for-storage`;
    await page.route(blank, (r) => r.fulfill({ status: 200, contentType: 'text/html', body: '<!doctype html><title>blank</title>' }));
    await page.goto(blank);
    await page.evaluate((stored) => {
      localStorage.clear();
      sessionStorage.clear();
      for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
    }, options.stored ?? {});
    await suite.dev.clearLog();
    await page.goto(suite.dev.web);
    await page.locator(READY).waitFor({ state: 'attached', timeout: PATIENCE_MS });
    return { page, errors, warnings };
  }

  const storedShellKeys = (page: Page) =>
    page.evaluate(() => Object.fromEntries(['tw.lang', 'tw.guest', 'tw.guestName', 'tw.pttKey', 'tw.noise'].map((k) => [k, localStorage.getItem(k)])));
  const view = (page: Page) => page.locator('.shell').getAttribute('data-view');

  it('writes its choices as JSON on a Turkish first start, and rewrites a language stored without quotes', async () => {
    for (const stored of [{}, { 'tw.lang': 'tr' }] as Record<string, string>[]) {
      const { page, errors } = await start({ setup: turkish, stored });
      assert.equal(await page.evaluate(() => navigator.language), 'tr-TR');
      assert.deepEqual(await storedShellKeys(page), { 'tw.lang': '"tr"', 'tw.guest': 'false', 'tw.guestName': null, 'tw.pttKey': '"F8"', 'tw.noise': 'true' });
      assert.equal(await view(page), 'welcome');
      assert.equal(await page.locator('.shell').getAttribute('class'), 'shell welcome-shell');
      assert.deepEqual(errors, []);
      await page.close();
    }
  });

  it('pings the service before it checks the stored session, and a refused session shows the welcome screen', async () => {
    const session = JSON.stringify({ token: 'no-such-token', user: { id: 'u-gone', displayName: 'Gone' }, syncVer: 0 });
    const { page, errors } = await start({ stored: { 'tw.session': session, 'tw.guest': 'true' } });
    await page.locator('.shell.welcome-shell').waitFor({ state: 'attached', timeout: PATIENCE_MS });
    const log = (await suite.dev.log()).filter((r) => r.path === '/api/ping' || r.path === '/api/me');
    assert.deepEqual(log.map((r) => r.path), ['/api/ping', '/api/me']);
    const ping = JSON.parse(log[0]!.body) as Record<string, unknown>;
    assert.equal(ping.session, 'no-such-token');
    assert.equal(log[0]!.headers.origin, new URL(suite.dev.web).origin);
    assert.deepEqual(await page.evaluate(() => [localStorage.getItem('tw.session'), localStorage.getItem('tw.guest')]), [null, 'false']);
    await page.screenshot({ path: join(ARTIFACTS, 'shell-welcome-chromium.png') });
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('starts with every stored value broken, showing the interface and storing the defaults', async () => {
    const broken = {
      'tw.lang': '{"a":', 'tw.guest': '"yes"', 'tw.guestName': '42', 'tw.pttKey': '7', 'tw.noise': 'null',
      'tw.rooms': '[{"room":1}', 'tw.session': '{"token":', 'tw.theme': '[', 'tw.accent': '{}', 'tw.bg': '0',
    };
    const { page, errors } = await start({ stored: broken });
    assert.equal(await view(page), 'welcome');
    assert.deepEqual(await storedShellKeys(page), { 'tw.lang': '"en"', 'tw.guest': 'false', 'tw.guestName': '42', 'tw.pttKey': '"F8"', 'tw.noise': 'true' });
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('shows the main frame for a guest, with the content area and the footer', async () => {
    const { page, errors } = await start({ stored: { 'tw.guest': 'true', 'tw.guestName': '"Ada"' } });
    assert.equal(await view(page), 'home');
    assert.equal(await page.locator('.shell > .main > main.content').count(), 1);
    assert.equal(await page.locator('.shell > .main > .hero-bg[aria-hidden="true"]').count(), 1);
    assert.deepEqual(await page.locator('footer.foot > span').allInnerTexts(), ['Parlune', 'End-to-end encrypted voice rooms']);
    await page.screenshot({ path: join(ARTIFACTS, 'shell-home-chromium.png') });
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('cancels the reload keys and the webview menu outside text, and lets every other listener hear them', async () => {
    const { page } = await start({ stored: { 'tw.guest': 'true' } });
    // Above the frame, so the clicks reach them; the markup is made here, where the compiler's helpers live.
    const at = (top: number) => `position:fixed;left:300px;top:${top}px;z-index:2147483647;background:#fff;color:#000`;
    const markup = `<div id="plain" style="${at(200)}">text</div><input id="field" style="${at(260)}"><div class="msg" id="line" style="${at(320)}">a line</div>`;
    await page.evaluate((html) => {
      const w = window as unknown as { heard: string[] };
      w.heard = [];
      document.body.insertAdjacentHTML('beforeend', html);
      window.addEventListener('keydown', (e) => w.heard.push(`${e.ctrlKey ? 'Ctrl+' : ''}${e.key} ${e.defaultPrevented}`));
      window.addEventListener('contextmenu', (e) => w.heard.push(`menu ${(e.target as Element).id || (e.target as Element).tagName} ${e.defaultPrevented}`));
    }, markup);
    for (const key of ['F5', 'Control+r', 'Control+u', 'x']) await page.keyboard.press(key);
    await page.click('#plain', { button: 'right' });
    await page.click('#field', { button: 'right' });
    await page.click('#line', { button: 'right' });
    assert.deepEqual(await page.evaluate(() => (window as unknown as { heard: string[] }).heard), [
      'F5 true', 'Ctrl+Control false', 'Ctrl+r true', 'Ctrl+Control false', 'Ctrl+u true', 'x false',
      'menu plain true', 'menu field false', 'menu line false',
    ]);
    await page.close();
  });

  it('fetches the sound manifest once and prefetches every sound it names', async () => {
    // An earlier page may have filled the cache, and cached sounds are not asked for again.
    const emptyCache = async (page: Page) => (await page.context().newCDPSession(page)).send('Network.clearBrowserCache');
    const { page, errors } = await start({ setup: emptyCache });
    const sfx = async () => (await suite.dev.log()).filter((r) => r.path.startsWith('/sfx/')).map((r) => r.path).sort();
    const expected = ['/sfx/boop.wav', '/sfx/ding.wav', '/sfx/join.wav', '/sfx/leave.wav', '/sfx/manifest.json'];
    await untilPasses('the page fetched the manifest and its sounds', sfx, (got) => got.length >= expected.length);
    assert.deepEqual(await sfx(), expected);
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('keeps working, and only logs, when the manifest is broken or a sound cannot be fetched', async () => {
    const broken = await start({ setup: (page) => page.route(/\/sfx\/manifest\.json$/, (r) => r.fulfill({ status: 200, contentType: 'application/json', body: '{"clips": [' })) });
    const failed = await start({ setup: (page) => page.route(/\/sfx\/join\.wav$/, (r) => r.abort('connectionfailed')) });
    const warned = (run: typeof broken, prefix: string, part = '') =>
      until(`the warning ${prefix} ${part}`, () => run.warnings.some((w) => w.startsWith(prefix) && w.includes(part)));
    await warned(broken, 'sfx manifest unavailable');
    await warned(failed, 'sfx prefetch failed', '/sfx/join.wav');
    assert.deepEqual([...broken.errors, ...failed.errors], []);
    await broken.page.close();
    await failed.page.close();
  });

  it('runs under the window\'s content policy, carried by the built page and sent by the web server', async () => {
    const { page, errors } = await start();
    const header = (await fetch(suite.dev.web)).headers.get('content-security-policy');
    // As text: the test's compiler would add helpers the page does not have.
    const result = (await page.evaluate(`(async () => {
      const violations = [];
      const refused = new Promise((done) => document.addEventListener('securitypolicyviolation', (e) => {
        violations.push(e.violatedDirective);
        if (['script-src-elem', 'connect-src'].every((d) => violations.includes(d))) done();
      }));
      const metas = Array.from(document.querySelectorAll('meta[http-equiv="Content-Security-Policy"]'), (m) => m.getAttribute('content'));
      const inline = document.createElement('script');
      inline.textContent = 'window.__inlineRan = true';
      document.head.append(inline);
      const fromData = document.createElement('script');
      const dataSettled = new Promise((done) => fromData.addEventListener('error', () => done('refused')));
      fromData.src = 'data:text/javascript,window.__dataRan=true';
      document.head.append(fromData);
      const asPage = (fn) => new Promise((r) => setTimeout(() => Promise.resolve().then(fn).then(r, (e) => r(e.name)), 0));
      const evaluated = await asPage(() => eval('"ran"'));
      const ownStatus = await fetch('http://127.0.0.1:${DEV_PORT}/health').then((r) => r.status, (e) => String(e));
      const foreign = await fetch('https://elsewhere.example/').then(() => 'fetched', () => 'refused');
      const data = await dataSettled;
      await refused;
      return { metas, inlineRan: window.__inlineRan === true, dataRan: window.__dataRan === true, data, evaluated, ownStatus, foreign, violations: [...new Set(violations)].sort() };
    })()`)) as { metas: string[]; inlineRan: boolean; dataRan: boolean; data: string; evaluated: string; ownStatus: number; foreign: string; violations: string[] };
    assert.equal(result.metas.length, 1);
    const policy = result.metas[0]!;
    assert.equal(header, policy, 'the header and the page carry one policy');
    assert.match(policy, /script-src 'self' 'wasm-unsafe-eval';/);
    assert.ok(policy.includes(`connect-src 'self' http://127.0.0.1:${DEV_PORT} ws://127.0.0.1:${DEV_PORT};`), policy);
    assert.deepEqual([result.inlineRan, result.dataRan, result.data, result.evaluated], [false, false, 'refused', 'EvalError']);
    assert.deepEqual([result.ownStatus, result.foreign], [200, 'refused']);
    assert.deepEqual(result.violations, ['connect-src', 'script-src', 'script-src-elem']);
    assert.deepEqual(errors, []);
    await page.close();
  });
});
