import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { startDevserver, type Devserver } from '../lib/devserver.ts';
import { ARTIFACTS, SHELL_BINARY } from '../lib/paths.ts';
import { startProcess, type Running } from '../lib/process.ts';
import { screenshot, startDisplay, waitForWindow, windowGeometry, type Display } from '../lib/x11.ts';

describe('desktop window', () => {
  let display: Display;
  let dev: Devserver;
  let shell: Running;
  before(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    display = await startDisplay();
    dev = await startDevserver();
    shell = await startProcess(SHELL_BINARY, [], null, { env: display.env });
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

    // The page has painted once the service answered; poll the request log instead of sleeping.
    const until = Date.now() + 20_000;
    while (!(await dev.log()).some((r) => r.path === '/health' && r.headers.origin === 'app://parlune')) {
      assert.ok(Date.now() < until, `the interface never reached the service:\n${shell.output()}`);
      await new Promise((r) => setTimeout(r, 200));
    }
    await new Promise((r) => setTimeout(r, 500));
    // A blank or error page is one or two flat colours; rendered text brings antialiased shades.
    const colours = await screenshot(display, id, join(ARTIFACTS, 'desktop-window.png'));
    assert.ok(colours > 20, `window looks blank (${colours} colours)`);
  });
});
