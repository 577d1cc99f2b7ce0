import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import { after, afterEach, before, describe, it } from 'node:test';
import { launchBrowser } from '../lib/browser.ts';
import { connectToApp, type PageSession } from '../lib/cdp.ts';
import { startDevserver, type Devserver } from '../lib/devserver.ts';
import { ARTIFACTS, DESKTOP_PAGE, DESKTOP_SHELL } from '../lib/paths.ts';
import { exitCodeOf, startProcess } from '../lib/process.ts';
import { startShell, type Shell } from '../lib/shell.ts';
import { screenshot, startDisplay, waitForWindow, type Display } from '../lib/x11.ts';

// The update, start-with-the-system and start-up link hooks with the update screen, on a test
// page hosted as the application shell hosts them, in the real window with the shell's services.

const ARCH: Record<string, string> = { x64: 'x86_64', arm64: 'aarch64' };
const PLATFORM = `linux-${ARCH[process.arch] ?? process.arch}`;
const INSTALLING = 'Installing and restarting…';
const FAILED = 'Update failed. Check your connection and try again.';

async function until<T>(what: string, check: () => Promise<T | false | null | undefined>, timeoutMs = 30_000): Promise<T> {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`${what}: not within ${timeoutMs} ms`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/**
 * A screenshot of the window once it has caught up with the page: the webview paints a change a
 * few frames after the page made it, so shots are taken until two in a row agree.
 */
async function settledScreenshot(display: Display, page: PageSession, id: string, file: string): Promise<void> {
  const previous = `${file}.previous.png`;
  try {
    await screenshot(display, id, previous);
    for (let attempt = 0; attempt < 50; attempt++) {
      await page.evaluate('new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))');
      await screenshot(display, id, file);
      const compared = spawnSync('compare', ['-metric', 'AE', previous, file, 'null:'], { encoding: 'utf8' });
      if (compared.stderr.trim() === '0') return;
      copyFileSync(file, previous);
    }
    throw new Error(`the window kept changing: ${file}`);
  } finally {
    rmSync(previous, { force: true });
  }
}

/** A throw-away minisign key pair; signatures come back in the manifest's base64 form. */
function keyPair(dir: string, name: string) {
  const pub = join(dir, `${name}.pub`);
  const sec = join(dir, `${name}.sec`);
  execFileSync('minisign', ['-G', '-W', '-p', pub, '-s', sec], { stdio: 'ignore' });
  return {
    pub: readFileSync(pub).toString('base64'),
    sign(file: string) {
      execFileSync('minisign', ['-S', '-s', sec, '-m', file, '-x', `${file}.minisig`, '-t', 'file:new.bin'], { stdio: 'ignore' });
      return readFileSync(`${file}.minisig`).toString('base64');
    },
  };
}

/** What the page shows and holds, read in one go. */
const SCREEN = `(() => {
  const q = (s) => document.querySelector(s);
  return {
    shown: q('.update-screen') !== null,
    heading: q('.update-card h1')?.textContent ?? null,
    ready: q('.update-card > p')?.textContent ?? null,
    notes: q('.update-notes p')?.textContent ?? null,
    bar: q('.update-progress > div')?.style.width ?? null,
    status: q('.update-status')?.textContent ?? null,
    button: q('.update-card button')?.textContent ?? null,
    progress: window.host.update?.progress ?? null,
    available: window.host.update?.available ?? null,
  };
})()`;
interface Screen {
  shown: boolean;
  heading: string | null;
  ready: string | null;
  notes: string | null;
  bar: string | null;
  status: string | null;
  button: string | null;
  progress: number | null;
  available: { version: string; notes: string } | null;
}

describe('updates in the real window', () => {
  const work = mkdtempSync(join(tmpdir(), 'parlune-desktop-update-'));
  const marker = join(work, 'restarted');
  const packagePath = join(work, 'package.bin');
  // The new version: a program that says it ran, padded so that it arrives in pieces.
  const packageBytes = Buffer.concat([
    Buffer.from(`#!/bin/sh\nprintf 'new version ran:%s\\n' "$*" > "$UPDATE_MARKER"\nexit 0\n# `),
    Buffer.from(randomBytes(300_000).toString('hex')),
    Buffer.from('\n'),
  ]);
  let ours: ReturnType<typeof keyPair>;
  let display: Display;
  let dev: Devserver;
  let shell: Shell | undefined;
  let page: PageSession | undefined;
  let program = '';

  const put = async (path: string, body: string | Buffer, query = '') => {
    const r = await fetch(`${dev.api}/__updates/${path}${query}`, { method: 'PUT', body: typeof body === 'string' ? body : new Uint8Array(body) });
    assert.equal(r.status, 204);
  };
  const offer = (signature: string, query = '', bytes = packageBytes) =>
    Promise.all([
      put(
        `${PLATFORM}.json`,
        JSON.stringify({
          version: '0.2.0',
          notes: 'Faster rooms\nFewer clicks',
          pub_date: '2024-05-01T10:00:00Z',
          platforms: { [PLATFORM]: { url: `${dev.api}/updates/packages/new.bin`, signature } },
        }),
      ),
      put('packages/new.bin', bytes, query),
    ]);
  const downloads = async () => (await dev.log()).filter((r) => r.method === 'GET' && r.path.startsWith('/updates/packages/')).length;
  const screen = () => page!.evaluate<Screen>(SCREEN);

  /** A fresh copy of the program in a folder of its own, which an update may replace. */
  async function launch(): Promise<{ windowId: string }> {
    const appDir = mkdtempSync(join(work, 'app-'));
    program = join(appDir, 'parlune');
    copyFileSync(DESKTOP_SHELL, program);
    shell = await startShell(display, [], { LOCALAPPDATA: join(work, 'local'), PARLUNE_TEST_UPDATE_KEY: ours.pub, UPDATE_MARKER: marker }, program);
    const windowId = await waitForWindow(display, 'Parlune');
    page = await connectToApp(shell.debugPort);
    await until('the test page is up', () => page!.evaluate<boolean>('Boolean(window.host?.update)'));
    return { windowId };
  }

  before(async () => {
    assert.ok(existsSync(DESKTOP_SHELL), `${DESKTOP_SHELL} is missing: build it with \`ninja -C build parlune_e2e_desktop\``);
    mkdirSync(ARTIFACTS, { recursive: true });
    ours = keyPair(work, 'ours');
    writeFileSync(packagePath, packageBytes);
    display = await startDisplay();
    dev = await startDevserver();
  });
  afterEach(async () => {
    page?.close();
    page = undefined;
    await shell?.stop();
    shell = undefined;
    rmSync(marker, { force: true });
    // Later tests and later programs must never be offered these.
    await fetch(`${dev.api}/__updates`, { method: 'DELETE' });
    await dev.clearLog();
  });
  after(async () => {
    await dev?.stop();
    await display?.stop();
    rmSync(work, { recursive: true, force: true });
  });

  it('covers the window for an update offered before start, shows its progress, installs and runs the new version', async () => {
    await offer(ours.sign(packagePath), `?hold=${packageBytes.length >> 1}`);
    const { windowId } = await launch();
    const half = await until('half the package has arrived', async () => {
      const s = await screen();
      return s.progress !== null && s.progress >= 0.4 && s;
    });
    const { progress, bar, status, ...rest } = half;
    assert.deepEqual(rest, {
      shown: true,
      heading: 'Update required',
      ready: 'Version 0.2.0 is ready. The app will restart when the download finishes.',
      notes: 'Faster rooms\nFewer clicks',
      button: null,
      available: { version: '0.2.0', notes: 'Faster rooms\nFewer clicks' },
    });
    const percent = Math.round(100 * progress!);
    assert.equal(bar, `${percent}%`);
    assert.equal(status, `Downloading update ${percent}%`);
    await settledScreenshot(display, page!, windowId, join(ARTIFACTS, 'update-downloading.png'));

    const exited = exitCodeOf(shell!.child);
    const shown = page!.evaluate<string[]>(`window.host.statusShown(${JSON.stringify(INSTALLING)})`);
    await fetch(`${dev.api}/__updates/release`, { method: 'POST' });
    const statuses = await shown;
    assert.equal(statuses.at(-1), INSTALLING);
    assert.ok(statuses.every((s) => s === INSTALLING || /^Downloading update \d+%$/.test(s)), statuses.join(' | '));
    assert.equal(await exited, 0);
    assert.deepEqual(readFileSync(program), packageBytes);
    assert.equal(await until('the new version ran', async () => existsSync(marker) && readFileSync(marker, 'utf8')), 'new version ran:\n');
    assert.equal(await downloads(), 1);
  });

  it('shows the failure of a package that does not match its signature, reports it, and tries again on the button', async () => {
    const tampered = Buffer.from(packageBytes);
    tampered[1000] ^= 0x01;
    await offer(ours.sign(packagePath), '', tampered);
    const { windowId } = await launch();
    const failed = await until('the installation failed', async () => {
      const s = await screen();
      return s.status === FAILED && s;
    });
    assert.deepEqual([failed.shown, failed.button, failed.bar], [true, 'Try again', '0%']);
    await settledScreenshot(display, page!, windowId, join(ARTIFACTS, 'update-failed.png'));
    const reports = await until('the failure was reported', async () => {
      const { reports } = (await (await fetch(`${dev.api}/__reports`)).json()) as { reports: Array<{ level: string; message: string }> };
      return reports.find((r) => r.message.startsWith('update failed: ')) ?? null;
    });
    assert.equal(reports.level, 'error');
    assert.equal(reports.message, 'update failed: the update package does not match its signature');

    await page!.evaluate(`(document.querySelector('.update-card button').click(), true)`, { userGesture: true });
    await until('the retry downloaded again', async () => (await downloads()) === 2);
    await until('the retry failed too', async () => (await screen()).status === FAILED);
    assert.equal(shell!.child.exitCode, null, 'a refused package restarted the program');
  });

  it('waits while a room is open and installs once it is left', async () => {
    await launch();
    await until('the start check has run', async () => (await dev.log()).some((r) => r.path === `/updates/${PLATFORM}.json`));
    await page!.evaluate(`window.host.setRoomStatus('connected')`);
    await offer(ours.sign(packagePath), '?hold=0');
    await page!.evaluate(`(window.dispatchEvent(new Event('online')), true)`);
    await until('the update was found', async () => (await screen()).available !== null);
    const inRoom = await screen();
    assert.equal(inRoom.shown, false);
    assert.equal(await downloads(), 0);

    await page!.evaluate(`window.host.setRoomStatus('idle')`);
    await until('leaving the room started the download', async () => (await downloads()) === 1);
    assert.equal((await screen()).shown, true);
  });
});

/** A display, the devserver and the program with the test page, started with `args`, for one block of tests. */
function useProgram(args: string[]) {
  const ctx = {} as { display: Display; dev: Devserver; shell: Shell; page: PageSession };
  before(async () => {
    ctx.display = await startDisplay();
    ctx.dev = await startDevserver();
    ctx.shell = await startShell(ctx.display, args, {}, DESKTOP_SHELL);
    ctx.page = await connectToApp(ctx.shell.debugPort);
  });
  after(async () => {
    ctx.page?.close();
    await ctx.shell?.stop();
    await ctx.dev?.stop();
    await ctx.display?.stop();
  });
  return ctx;
}

describe('starting with the system from the real window', () => {
  const program = useProgram([]);

  it('writes "1" and creates the entry at the first start, and removes it at a start with "0"', async () => {
    const { display, page } = program;
    const entry = join(display.env.XDG_CONFIG_HOME!, 'autostart', 'Parlune.desktop');
    const enabled = () => page.evaluate<boolean | null>('window.host?.autostart?.enabled ?? null');
    assert.equal(await until('the choice was applied', async () => (await enabled()) !== null), true);
    assert.equal(await page.evaluate(`localStorage.getItem('tw.autostart')`), '1');
    assert.equal(readFileSync(entry, 'utf8').match(/^Exec=(.*)$/m)?.[1], `${resolve(DESKTOP_SHELL)} --minimized`);

    await page.evaluate(`(localStorage.setItem('tw.autostart', '0'), location.reload(), true)`);
    await until('the page started again with "0"', async () =>
      (await page.evaluate<boolean | null>('window.host?.autostart?.enabled ?? null').catch(() => null)) === false);
    assert.equal(existsSync(entry), false);
    assert.equal(await page.evaluate(`localStorage.getItem('tw.autostart')`), '0');
  });
});

describe('start-up links in the real window', () => {
  const A = { room: 'ABCDEF', secret: 'GHJKLMNP' };
  const B = { room: 'QRSTUV', secret: 'WXYZ2345' };
  const program = useProgram(['parlune://join/ABCDEF-GHJKLMNP']);
  const secondLaunch = async (link: string) => {
    const second = await startProcess(DESKTOP_SHELL, [link], null, { env: program.display.env });
    assert.equal(await exitCodeOf(second.child), 0, second.output());
  };
  const invites = () => program.page.evaluate<Array<typeof A>>('window.host.invites');

  it('delivers the start-up link and each second launch\'s link once', async () => {
    await until('the start-up link arrived', async () => (await program.page.evaluate<number>('window.host?.invites.length ?? 0')) > 0);
    await secondLaunch('tarnwicklive://join/QRSTUV-WXYZ2345');
    await until('the second launch\'s link arrived', async () => (await invites()).length > 1);
    await secondLaunch('parlune://join/ABCDEF-GHJKLMNP');
    await until('the same link again arrived', async () => (await invites()).length > 2);
    assert.deepEqual(await invites(), [A, B, A]);
  });
});

describe('the desktop hooks in a plain browser', () => {
  it('make no shell call and load none of the shell bindings', async () => {
    const browser = await launchBrowser();
    try {
      const tab = await browser.newPage();
      const requested: string[] = [];
      const errors: string[] = [];
      tab.on('pageerror', (e) => errors.push(e.message));
      const origin = 'http://page.test';
      const types: Record<string, string> = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
      await tab.route(`${origin}/**`, async (route) => {
        const path = new URL(route.request().url()).pathname;
        requested.push(path);
        const file = join(DESKTOP_PAGE, path === '/' ? 'index.html' : path);
        if (!existsSync(file)) return route.fulfill({ status: 404 });
        await route.fulfill({ contentType: types[extname(file)] ?? 'application/octet-stream', body: readFileSync(file) });
      });
      await tab.goto(`${origin}/`);
      await tab.waitForFunction(() => (window as unknown as { host?: { autostart?: { enabled: unknown } } }).host?.autostart?.enabled === false);
      await tab.waitForLoadState('networkidle');
      const state = await tab.evaluate(() => {
        const { update, autostart, invites } = (window as unknown as { host: { update: object; autostart: object; invites: unknown[] } }).host;
        return { update: JSON.parse(JSON.stringify(update)), autostart: JSON.parse(JSON.stringify(autostart)), invites, bridge: '__PARLUNE_BRIDGE__' in window };
      });
      assert.deepEqual(state, {
        update: { available: null, progress: null, installing: false, error: null },
        autostart: { enabled: false, supported: false },
        invites: [],
        bridge: false,
      });
      // The page's own script and stylesheet, and none of the bindings' chunks.
      assert.deepEqual(requested.filter((p) => p.startsWith('/assets/')).map((p) => p.replace(/-[\w-]+\./, '.')).sort(), ['/assets/index.css', '/assets/index.js']);
      assert.deepEqual(errors, []);
    } finally {
      await browser.dispose();
    }
  });
});
