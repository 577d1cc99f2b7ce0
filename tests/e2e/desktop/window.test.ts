import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, it } from 'node:test';
import { reloadWith } from '../lib/cdp.ts';
import { useDesktop } from '../lib/desktopSuite.ts';
import { until } from '../lib/patience.ts';
import { ARTIFACTS, DEV_PORT } from '../lib/paths.ts';
import { screenshot, windowGeometry } from '../lib/x11.ts';

describe('desktop window', () => {
  const desktop = useDesktop();
  before(() => {
    mkdirSync(ARTIFACTS, { recursive: true });
  });

  it('opens one frameless 1280x820 window titled Parlune that paints the interface', async () => {
    const { display, dev, page, windowId: id } = desktop;
    assert.deepEqual(await windowGeometry(display, id), { width: 1280, height: 820 });

    // Frameless: the Motif hints ask the window manager for no decorations (flags bit 2, decorations 0).
    const hints = await display.x('xprop', ['-id', id, '_MOTIF_WM_HINTS']);
    const fields = hints.split('=')[1]?.split(',').map((s) => Number(s.trim())) ?? [];
    assert.ok(fields.length >= 3 && (fields[0]! & 2) !== 0 && fields[2] === 0, `decorations not off: ${hints}`);

    const normal = await display.x('xprop', ['-id', id, 'WM_NORMAL_HINTS']);
    assert.match(normal, /minimum size: 960 by 640/);

    // The interface has started once its start ping reached the service.
    await until('the interface reached the service', async () =>
      (await dev.log()).some((r) => r.path === '/api/ping' && r.headers.origin === 'app://parlune')).catch((e: Error) => {
      throw new Error(`${e.message}\n${desktop.shell.output()}`);
    });
    const shown = await page.evaluate<string | null>(`document.querySelector('.shell')?.getAttribute('data-view') ?? null`);
    assert.equal(shown, 'welcome');
    // A blank or error page is one or two flat colours; rendered text brings antialiased shades.
    // The first frame with text may come a little after the first view, so look until it does.
    const colours = await until('the window paints more than 20 colours', async () => {
      const seen = await screenshot(display, id, join(ARTIFACTS, 'desktop-window.png'));
      return seen > 20 && seen;
    });
    assert.ok(colours > 20, `window looks blank (${colours} colours)`);
  });

  it('runs the page under its content security policy', async () => {
    // Qt's scheme handlers cannot send headers, so the policy travels in the page itself.
    const { page } = desktop;
    const result = (await page.evaluate(
      `(async () => {
        const violations = (window.__violations = []);
        document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
        const policy = document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.getAttribute('content');
        // DevTools lets its own evaluation compile code; a timer callback runs as the page.
        const asPage = (fn) => new Promise((r) => setTimeout(() => Promise.resolve().then(fn).then(r, (e) => r(e.name)), 0));
        const evaluated = await asPage(() => eval('"ran"'));
        const wasm = await asPage(async () => (await WebAssembly.compile(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0])), 'compiled'));
        const script = document.createElement('script');
        script.textContent = 'window.__inlineRan = true';
        document.head.append(script);
        const own = await fetch('http://127.0.0.1:${DEV_PORT}/health').then((r) => r.status, (e) => String(e));
        await fetch('https://elsewhere.example/').catch(() => {});
        return { policy, evaluated, wasm, inlineRan: window.__inlineRan === true, own };
      })()`,
    )) as { policy: string; evaluated: string; wasm: string; inlineRan: boolean; own: number };
    // Violations are reported asynchronously: wait for the three expected, not for a fixed time.
    const violations = await until('three violations reported', async () => {
      const seen = await page.evaluate<string[]>('window.__violations');
      return seen.length >= 3 && seen;
    });
    assert.match(result.policy, /script-src 'self' 'wasm-unsafe-eval'/);
    const connect = `connect-src 'self' http://127.0.0.1:${DEV_PORT} ws://127.0.0.1:${DEV_PORT};`;
    assert.ok(result.policy.includes(connect), result.policy);
    assert.equal(result.evaluated, 'EvalError');
    assert.equal(result.wasm, 'compiled');
    assert.equal(result.inlineRan, false);
    assert.equal(result.own, 200);
    assert.deepEqual(violations.sort(), ['connect-src', 'script-src', 'script-src-elem'].sort());
  });

  it('shows the main frame to a guest after a reload', async () => {
    const { page } = desktop;
    await reloadWith(page, { 'tw.guest': 'true' });
    await until('the main frame shows', async () => (await page.evaluate(`document.querySelector('.shell')?.getAttribute('data-view') ?? null`)) === 'home');
    const frame = await page.evaluate(`[...document.querySelectorAll('.shell > .main > main.content, .shell > .main > footer.foot')].length`);
    assert.equal(frame, 2);
    await screenshot(desktop.display, desktop.windowId, join(ARTIFACTS, 'desktop-home.png'));
  });
});
