import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { connectToApp, type PageSession } from '../lib/cdp.ts';
import { startDevserver, type Devserver } from '../lib/devserver.ts';
import { startShell, type Shell } from '../lib/shell.ts';
import { startDisplay, waitForWindow, type Display } from '../lib/x11.ts';

// Speaks the QWebChannel wire protocol directly, as a hostile script in the page could, and
// posts one raw request to the shell's endpoint; resolves with the endpoint's reply text.
const RAW_POST = (request: object) => `new Promise((resolve) => {
  const t = qt.webChannelTransport;
  const bridgeHandler = t.onmessage;
  const done = (v) => { t.onmessage = bridgeHandler; resolve(v); };
  let post, deliver;
  t.onmessage = (m) => {
    const msg = JSON.parse(m.data);
    if (msg.id !== 90001) bridgeHandler(m);
    if (msg.id === 90001) {
      const ipc = msg.data.ipc;
      post = ipc.methods.find((x) => x[0] === 'post')[1];
      deliver = ipc.signals.find((x) => x[0] === 'deliver')[1];
      t.send(JSON.stringify({ type: 7, object: 'ipc', signal: deliver }));
      t.send(JSON.stringify({ type: 6, object: 'ipc', method: post, args: [${JSON.stringify(JSON.stringify(request))}], id: 90002 }));
    } else if (msg.type === 1 && msg.signal === deliver) {
      const reply = JSON.parse(msg.args[0]);
      if (reply.id === 424242) done(reply);
    }
  };
  t.send(JSON.stringify({ type: 3, id: 90001 }));
  setTimeout(() => done('no reply'), 3000);
})`;

describe('shell bridge in the real window', () => {
  let display: Display;
  let dev: Devserver;
  let shell: Shell;
  let page: PageSession;
  const localAppData = mkdtempSync(join(tmpdir(), 'parlune-local-'));
  const crashes = join(localAppData, 'Tarnwick Live', 'crashes');
  before(async () => {
    mkdirSync(crashes, { recursive: true, mode: 0o700 });
    writeFileSync(join(crashes, '1700000000000.txt'), 'v0.1.0 panicked at src/x.cpp:1:2:\nfirst');
    writeFileSync(join(crashes, 'broken.txt'), Buffer.from([0xff, 0xfe, 0x00]));
    display = await startDisplay();
    dev = await startDevserver();
    shell = await startShell(display, [], { LOCALAPPDATA: localAppData });
    page = await connectToApp(shell.debugPort);
  });
  after(async () => {
    page?.close();
    await shell?.stop();
    await dev?.stop();
    await display?.stop();
    rmSync(localAppData, { recursive: true, force: true });
  });

  it('serves the page from the app scheme, with fetch of its own assets and wasm', async () => {
    assert.equal(await page.evaluate('location.href'), 'app://parlune/index.html');
    const html = await page.evaluate<string>(`fetch('/index.html').then((r) => r.status + ' ' + r.headers.get('content-type') + ' ' + r.ok).then(String)`);
    assert.match(html, /^200 text\/html/);
    const body = await page.evaluate<string>(`fetch('./').then((r) => r.text())`);
    assert.match(body, /<div id="root"><\/div>/);
    // The smallest valid module: magic and version.
    const compiled = await page.evaluate(`WebAssembly.compile(new Uint8Array([0,97,115,109,1,0,0,0])).then((m) => m instanceof WebAssembly.Module)`);
    assert.equal(compiled, true);
  });

  it('invokes commands with the per-run key and refuses requests without it', async () => {
    const maximized = await page.evaluate(`window.__PARLUNE_BRIDGE__.invoke('plugin:window|is_maximized')`);
    assert.equal(maximized, false);
    const unknown = await page.evaluate(`window.__PARLUNE_BRIDGE__.invoke('no_such_command').catch((e) => 'refused: ' + e)`);
    assert.equal(unknown, 'refused: Command no_such_command not found');
    for (const key of [undefined, 'wrong', '0'.repeat(32)]) {
      const reply = await page.evaluate<{ ok: boolean; error: string }>(
        RAW_POST({ id: 424242, key, cmd: 'plugin:window|is_maximized', args: {} }),
      );
      assert.deepEqual(reply, { id: 424242, ok: false, error: 'IPC call refused: invalid invoke key' });
    }
  });

  it('reports the stored crash texts once at start, keeping what is not text', async () => {
    const crashReports = async () =>
      ((await (await fetch(`${dev.api}/__reports`)).json()) as { reports: Array<{ level: string; message: string; stack: string; platform: string }> }).reports
        .filter((r) => r.level === 'crash');
    const until = Date.now() + 60_000;
    while ((await crashReports()).length === 0 && Date.now() < until) await new Promise((r) => setTimeout(r, 200));
    const text = 'v0.1.0 panicked at src/x.cpp:1:2:\nfirst';
    const reports = await crashReports();
    assert.deepEqual(reports.map((r) => [r.message, r.stack]), [[text, text]]);
    assert.match(reports[0]!.platform, /^desktop /);
    // The interface took them: the command has nothing left to hand over.
    assert.deepEqual(await page.evaluate(`window.__PARLUNE_BRIDGE__.invoke('take_crash_reports')`), []);
    assert.deepEqual(readdirSync(crashes), ['broken.txt']);
  });

  it('refuses shell-service commands outside the permission set', async () => {
    const reply = await page.evaluate(`window.__PARLUNE_BRIDGE__.invoke('plugin:fs|read_file', { path: '/etc/passwd' }).catch((e) => 'refused: ' + e)`);
    assert.equal(reply, 'refused: Command plugin:fs|read_file not allowed by ACL');
  });

  it('delivers native events to listeners until they unlisten; window commands act', async () => {
    const id = await waitForWindow(display, 'Parlune');
    await page.evaluate(`window.__PARLUNE_BRIDGE__.listen('window://resized', (e) => window.__seen.push(e.payload))
      .then((unlisten) => { window.__unlisten = unlisten; window.__seen = []; })`);
    await display.x('xdotool', ['windowsize', id, '1100', '700']);
    const seen = await page.evaluate<Array<{ width: number; height: number }>>(`(async () => {
      const done = () => window.__seen.at(-1)?.width === 1100 && window.__seen.at(-1)?.height === 700;
      for (let i = 0; i < 600 && !done(); i++) await new Promise((r) => setTimeout(r, 50));
      await window.__unlisten();
      return window.__seen;
    })()`);
    assert.deepEqual(seen.at(-1), { width: 1100, height: 700 });
    await display.x('xdotool', ['windowsize', id, '1000', '660']);
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await page.evaluate('window.__seen.length'), seen.length, 'delivered after unlisten');

    const ipc = (cmd: string) => page.evaluate(`window.__PARLUNE_BRIDGE__.invoke('plugin:window|${cmd}')`);
    assert.equal(await ipc('is_maximized'), false);
    await ipc('toggle_maximize');
    assert.equal(await ipc('is_maximized'), true);
    await ipc('toggle_maximize');
    assert.equal(await ipc('is_maximized'), false);
  });

  it('stays on its own origin: a page elsewhere is replaced by the app', async () => {
    for (const url of ['data:text/html,<h1>x</h1>', 'http://127.0.0.1:1/', 'about:blank']) {
      await page.evaluate(`location.href = ${JSON.stringify(url)}`).catch(() => {});
      page.close();
      page = await connectToApp(shell.debugPort);
      assert.equal(await page.evaluate('location.href'), 'app://parlune/index.html', url);
      assert.equal(await page.evaluate(`window.__PARLUNE_BRIDGE__.invoke('plugin:window|is_maximized')`), false);
    }
  });
});
