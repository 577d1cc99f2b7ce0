import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { connectToApp } from '../lib/cdp.ts';
import { startDevserver, type Devserver } from '../lib/devserver.ts';
import { ARTIFACTS, DEV_PORT } from '../lib/paths.ts';
import { startShell, type Shell } from '../lib/shell.ts';
import { screenshot, startDisplay, waitForWindow, windowGeometry, type Display } from '../lib/x11.ts';

describe('desktop window', () => {
  let display: Display;
  let dev: Devserver;
  let shell: Shell;
  before(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    display = await startDisplay();
    dev = await startDevserver();
    shell = await startShell(display);
  });
  after(async () => {
    await shell?.stop();
    await dev?.stop();
    await display?.stop();
  });

  it('opens one frameless 1280x820 window titled Parlune that paints the interface', async () => {
    const id = await waitForWindow(display, 'Parlune');
    assert.deepEqual(await windowGeometry(display, id), { width: 1280, height: 820 });

    // Frameless: the Motif hints ask the window manager for no decorations (flags bit 2, decorations 0).
    const hints = await display.x('xprop', ['-id', id, '_MOTIF_WM_HINTS']);
    const fields = hints.split('=')[1]?.split(',').map((s) => Number(s.trim())) ?? [];
    assert.ok(fields.length >= 3 && (fields[0]! & 2) !== 0 && fields[2] === 0, `decorations not off: ${hints}`);

    const normal = await display.x('xprop', ['-id', id, 'WM_NORMAL_HINTS']);
    assert.match(normal, /minimum size: 960 by 640/);

    // The interface has started once its start ping reached the service; poll the request log instead of sleeping.
    const until = Date.now() + 60_000;
    while (!(await dev.log()).some((r) => r.path === '/api/ping' && r.headers.origin === 'app://parlune')) {
      assert.ok(Date.now() < until, `the interface never reached the service:\n${shell.output()}`);
      await new Promise((r) => setTimeout(r, 200));
    }
    const page = await connectToApp(shell.debugPort);
    const shown = await page.evaluate<string | null>(`document.querySelector('.shell')?.getAttribute('data-view') ?? null`);
    page.close();
    assert.equal(shown, 'welcome');
    // A blank or error page is one or two flat colours; rendered text brings antialiased shades.
    // The first frame with text may come a little after the first view, so look until it does.
    const painted = Date.now() + 30_000;
    let colours = 0;
    while ((colours = await screenshot(display, id, join(ARTIFACTS, 'desktop-window.png'))) <= 20 && Date.now() < painted) {
      await new Promise((r) => setTimeout(r, 500));
    }
    assert.ok(colours > 20, `window looks blank (${colours} colours)`);
  });

  it('runs the page under its content security policy', async () => {
    // Qt's scheme handlers cannot send headers, so the policy travels in the page itself.
    const page = await connectToApp(shell.debugPort);
    const result = (await page.evaluate(
      `(async () => {
        const violations = [];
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
        // Violations are reported asynchronously: wait for the three expected, not for a fixed time.
        for (let i = 0; i < 600 && violations.length < 3; i++) await new Promise((r) => setTimeout(r, 50));
        return { policy, evaluated, wasm, inlineRan: window.__inlineRan === true, own, violations };
      })()`,
    )) as { policy: string; evaluated: string; wasm: string; inlineRan: boolean; own: number; violations: string[] };
    page.close();
    assert.match(result.policy, /script-src 'self' 'wasm-unsafe-eval'/);
    const connect = `connect-src 'self' http://127.0.0.1:${DEV_PORT} ws://127.0.0.1:${DEV_PORT};`;
    assert.ok(result.policy.includes(connect), result.policy);
    assert.equal(result.evaluated, 'EvalError');
    assert.equal(result.wasm, 'compiled');
    assert.equal(result.inlineRan, false);
    assert.equal(result.own, 200);
    assert.deepEqual(result.violations.sort(), ['connect-src', 'script-src', 'script-src-elem'].sort());
  });

  it('shows the main frame to a guest after a reload', async () => {
    const id = await waitForWindow(display, 'Parlune');
    let page = await connectToApp(shell.debugPort);
    await page.evaluate(`(localStorage.setItem('tw.guest', 'true'), setTimeout(() => location.reload(), 0), null)`);
    page.close();
    const until = Date.now() + 60_000;
    let shown: unknown = null;
    while (shown !== 'home') {
      assert.ok(Date.now() < until, `the main frame never showed (${String(shown)})`);
      await new Promise((r) => setTimeout(r, 200));
      page = await connectToApp(shell.debugPort);
      shown = await page.evaluate(`document.querySelector('.shell')?.getAttribute('data-view') ?? null`).catch(() => null);
      page.close();
    }
    page = await connectToApp(shell.debugPort);
    const frame = await page.evaluate(`[...document.querySelectorAll('.shell > .main > main.content, .shell > .main > footer.foot')].length`);
    page.close();
    assert.equal(frame, 2);
    await screenshot(display, id, join(ARTIFACTS, 'desktop-home.png'));
  });
});
