import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { connectToApp } from '../lib/cdp.ts';
import { useDesktop } from '../lib/desktopSuite.ts';
import { PATIENCE_MS, until } from '../lib/patience.ts';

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
  setTimeout(() => done('no reply'), ${PATIENCE_MS});
})`;

describe('shell bridge in the real window', () => {
  const localAppData = mkdtempSync(join(tmpdir(), 'parlune-local-'));
  const crashes = join(localAppData, 'Tarnwick Live', 'crashes');
  // Stored before the program starts, which reports them once at start.
  mkdirSync(crashes, { recursive: true, mode: 0o700 });
  writeFileSync(join(crashes, '1700000000000.txt'), 'v0.1.0 panicked at src/x.cpp:1:2:\nfirst');
  writeFileSync(join(crashes, 'broken.txt'), Buffer.from([0xff, 0xfe, 0x00]));
  const desktop = useDesktop({ program: { env: () => ({ LOCALAPPDATA: localAppData }) } });
  after(() => rmSync(localAppData, { recursive: true, force: true }));
  const page = { evaluate: <T = unknown>(expression: string) => desktop.page.evaluate<T>(expression) };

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
      ((await (await fetch(`${desktop.dev.api}/__reports`)).json()) as { reports: Array<{ level: string; message: string; stack: string; platform: string }> }).reports
        .filter((r) => r.level === 'crash');
    await until('the crash text was reported', async () => (await crashReports()).length > 0);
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
    const id = desktop.windowId;
    // Two listeners; the second stays and tells when the event after the first one's end was delivered.
    await page.evaluate(`Promise.all([
      window.__PARLUNE_BRIDGE__.listen('window://resized', (e) => window.__seen.push(e.payload)),
      window.__PARLUNE_BRIDGE__.listen('window://resized', (e) => window.__kept.push(e.payload)),
    ]).then(([unlisten]) => { window.__unlisten = unlisten; window.__seen = []; window.__kept = []; })`);
    await desktop.display.x('xdotool', ['windowsize', id, '1100', '700']);
    const last = (list: string) => page.evaluate<{ width: number; height: number } | null>(`window.${list}.at(-1) ?? null`);
    await until('the resize was delivered', async () => (await last('__seen'))?.width === 1100 && (await last('__seen'))?.height === 700);
    const seen = await page.evaluate<unknown[]>('window.__unlisten().then(() => window.__seen.slice())');
    await desktop.display.x('xdotool', ['windowsize', id, '1000', '660']);
    await until('the next resize reached the listener that stayed', async () => (await last('__kept'))?.width === 1000);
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
      desktop.page.close();
      desktop.page = await connectToApp(desktop.shell.debugPort);
      assert.equal(await page.evaluate('location.href'), 'app://parlune/index.html', url);
      assert.equal(await page.evaluate(`window.__PARLUNE_BRIDGE__.invoke('plugin:window|is_maximized')`), false);
    }
  });
});
