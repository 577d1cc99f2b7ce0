import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterEach, before, describe, it } from 'node:test';
import { en } from '../../../web/src/i18n/en.ts';
import { launchBrowser } from '../lib/browser.ts';
import { reloadWith } from '../lib/cdp.ts';
import { useDesktop } from '../lib/desktopSuite.ts';
import { fakeMicrophone } from '../lib/fakeMicrophone.ts';
import { PATIENCE_MS, until } from '../lib/patience.ts';
import { ARTIFACTS, SHELL_BINARY, TEST_UPDATE_KEY_SHELL } from '../lib/paths.ts';
import { exitCodeOf, startProcess } from '../lib/process.ts';
import { startDevserver } from '../lib/devserver.ts';
import { clickOn, typeInto } from '../lib/windowScreen.ts';
import { settledScreenshot } from '../lib/x11.ts';

// The application's own updates, start with the system and start-up links, in the real window:
// the program as built (with a test key for the update signatures), its interface as built, the
// devserver offering updates and rooms.

const ARCH: Record<string, string> = { x64: 'x86_64', arm64: 'aarch64' };
const PLATFORM = `linux-${ARCH[process.arch] ?? process.arch}`;
const INSTALLING = 'Installing and restarting…';
const FAILED = 'Update failed. Check your connection and try again.';
const q = JSON.stringify;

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

/** What the window shows of the update screen, read in one go; `covers` says whether it lies over the
 * whole interface under the title bar, which stays above it and answers the pointer. */
const SCREEN = `(() => {
  const q = (s) => document.querySelector(s);
  const screen = q('.update-screen');
  const bar = q('.titlebar');
  const under = bar ? bar.getBoundingClientRect().bottom : 0;
  const corners = [[5, under + 5], [innerWidth - 5, innerHeight - 5], [innerWidth / 2, innerHeight / 2]];
  return {
    shown: screen !== null,
    covers: screen !== null && q('.shell') !== null && bar !== null && bar.contains(document.elementFromPoint(innerWidth / 2, 5))
      && corners.every(([x, y]) => screen.contains(document.elementFromPoint(x, y))),
    heading: q('.update-card h1')?.textContent ?? null,
    ready: q('.update-card > p')?.textContent ?? null,
    notes: q('.update-notes p')?.textContent ?? null,
    bar: q('.update-progress > div')?.style.width ?? null,
    status: q('.update-status')?.textContent ?? null,
    button: q('.update-card button')?.textContent ?? null,
  };
})()`;
interface Screen {
  shown: boolean;
  covers: boolean;
  heading: string | null;
  ready: string | null;
  notes: string | null;
  bar: string | null;
  status: string | null;
  button: string | null;
}

// Every status line the update screen shows from now on, noted as the page changes (the installing
// status lasts only until the restart); resolves once the installing one has shown.
const STATUSES_UNTIL_INSTALLING = `new Promise((resolve) => {
  const seen = [];
  const note = () => {
    const text = document.querySelector('.update-status')?.textContent;
    if (text && text !== seen.at(-1)) seen.push(text);
    if (text === ${q(INSTALLING)}) resolve(seen);
  };
  new MutationObserver(note).observe(document.body, { childList: true, subtree: true, characterData: true });
  note();
})`;

describe('updates of the application in the real window', () => {
  const work = mkdtempSync(join(tmpdir(), 'parlune-desktop-update-'));
  const marker = join(work, 'restarted');
  const packagePath = join(work, 'package.bin');
  // The new version: a program that says it ran, padded so that it arrives in pieces.
  const packageBytes = Buffer.concat([
    Buffer.from(`#!/bin/sh\nprintf 'new version ran:%s\\n' "$*" > "$UPDATE_MARKER"\nexit 0\n# `),
    Buffer.from(randomBytes(300_000).toString('hex')),
    Buffer.from('\n'),
  ]);
  const ours = keyPair(work, 'ours');
  let program = '';
  const desktop = useDesktop({ program: false });

  const put = async (path: string, body: string | Buffer, query = '') => {
    const r = await fetch(`${desktop.dev.api}/__updates/${path}${query}`, { method: 'PUT', body: typeof body === 'string' ? body : new Uint8Array(body) });
    assert.equal(r.status, 204);
  };
  const offer = (signature: string, query = '', bytes = packageBytes, version = '0.2.0') =>
    Promise.all([
      put(
        `${PLATFORM}.json`,
        JSON.stringify({
          version,
          notes: 'Faster rooms\nFewer clicks',
          pub_date: '2024-05-01T10:00:00Z',
          platforms: { [PLATFORM]: { url: `${desktop.dev.api}/updates/packages/new.bin`, signature } },
        }),
      ),
      put('packages/new.bin', bytes, query),
    ]);
  const requests = async (prefix: string) => (await desktop.dev.log()).filter((r) => r.method === 'GET' && r.path.startsWith(prefix)).length;
  const downloads = () => requests('/updates/packages/');
  const checks = () => requests(`/updates/${PLATFORM}.json`);
  const screen = () => desktop.page.evaluate<Screen>(SCREEN);

  /** A fresh copy of the program in a folder of its own, which an update may replace; the microphone is a fake one. */
  async function launch(): Promise<void> {
    const appDir = mkdtempSync(join(work, 'app-'));
    program = join(appDir, 'parlune');
    copyFileSync(TEST_UPDATE_KEY_SHELL, program);
    await desktop.start({
      binary: program,
      env: () => ({
        LOCALAPPDATA: join(work, 'local'),
        PARLUNE_TEST_UPDATE_KEY: ours.pub,
        UPDATE_MARKER: marker,
        QTWEBENGINE_CHROMIUM_FLAGS: `--use-fake-device-for-media-stream --use-fake-ui-for-media-stream ${fakeMicrophone(work)}`,
      }),
    });
  }

  before(() => {
    assert.ok(existsSync(TEST_UPDATE_KEY_SHELL), `${TEST_UPDATE_KEY_SHELL} is missing: build it with \`ninja -C build parlune_test_update_key\``);
    mkdirSync(ARTIFACTS, { recursive: true });
    writeFileSync(packagePath, packageBytes);
  });
  afterEach(async () => {
    await desktop.stop();
    rmSync(marker, { force: true });
    // Later tests and later programs must never be offered these.
    await fetch(`${desktop.dev.api}/__updates`, { method: 'DELETE' });
    await desktop.dev.clearLog();
  });

  it('covers the whole application for an update offered before start, shows its progress, installs and runs the new version', async () => {
    await offer(ours.sign(packagePath), `?hold=${packageBytes.length >> 1}`);
    await launch();
    const half = await until('half the package has arrived', async () => {
      const s = await screen();
      const percent = Number.parseFloat(s.bar ?? '');
      return percent >= 40 && s;
    });
    const { bar, status, ...rest } = half;
    assert.deepEqual(rest, {
      shown: true,
      covers: true,
      heading: 'Update required',
      ready: 'Version 0.2.0 is ready. The app will restart when the download finishes.',
      notes: 'Faster rooms\nFewer clicks',
      button: null,
    });
    assert.equal(status, `Downloading update ${Number.parseFloat(bar!)}%`);
    await settledScreenshot(desktop.display, desktop.windowId, join(ARTIFACTS, 'update-downloading.png'));

    const shown = desktop.page.evaluate<string[]>(STATUSES_UNTIL_INSTALLING);
    const exited = exitCodeOf(desktop.shell.child);
    await fetch(`${desktop.dev.api}/__updates/release`, { method: 'POST' });
    const statuses = await shown;
    assert.ok(statuses.every((s) => s === INSTALLING || /^Downloading update \d+%$/.test(s)), statuses.join(' | '));
    assert.equal(await exited, 0);
    assert.deepEqual(readFileSync(program), packageBytes);
    assert.equal(await until('the new version ran', () => existsSync(marker) && readFileSync(marker, 'utf8')), 'new version ran:\n');
    assert.equal(await downloads(), 1);
  });

  it('shows the failure of a package that does not match its signature, reports it, and tries again on the button', async () => {
    const tampered = Buffer.from(packageBytes);
    tampered[1000] ^= 0x01;
    await offer(ours.sign(packagePath), '', tampered);
    await launch();
    const failed = await until('the installation failed', async () => {
      const s = await screen();
      return s.status === FAILED && s;
    });
    assert.deepEqual([failed.shown, failed.covers, failed.button, failed.bar], [true, true, 'Try again', '0%']);
    await settledScreenshot(desktop.display, desktop.windowId, join(ARTIFACTS, 'update-failed.png'));
    const report = await until('the failure was reported', async () => {
      const { reports } = (await (await fetch(`${desktop.dev.api}/__reports`)).json()) as { reports: Array<{ level: string; message: string }> };
      return reports.find((r) => r.message.startsWith('update failed: '));
    });
    assert.deepEqual(report, { ...report, level: 'error', message: 'update failed: the update package does not match its signature' });

    await clickOn(desktop.page, '.update-card button', 'Try again');
    await until('the retry downloaded again', async () => (await downloads()) === 2);
    await until('the retry failed too', async () => (await screen()).status === FAILED);
    assert.equal(desktop.shell.child.exitCode, null, 'a refused package restarted the program');
  });

  it('lets the person leave the screen after a forged update failed and use the application, and offers the update again for another version or at the next start', async () => {
    // The configured key's id with 64 random bytes for a signature: offered, refused once downloaded.
    const lines = Buffer.from(ours.sign(packagePath), 'base64').toString('utf8').split('\n');
    const signed = Buffer.from(lines[1]!, 'base64');
    randomBytes(64).copy(signed, 10);
    lines[1] = signed.toString('base64');
    const forged = Buffer.from(lines.join('\n')).toString('base64');
    const failedFor = (version: string) =>
      until(`the installation of ${version} failed`, async () => {
        const s = await screen();
        return s.status === FAILED && s.ready === `Version ${version} is ready. The app will restart when the download finishes.` && s;
      });
    const buttons = () => desktop.page.evaluate<string[]>(`[...document.querySelectorAll('.update-card button')].map((b) => b.textContent)`);

    await offer(forged);
    await launch();
    assert.equal((await failedFor('0.2.0')).covers, true);
    assert.deepEqual(await buttons(), ['Try again', 'Continue without updating']);
    await settledScreenshot(desktop.display, desktop.windowId, join(ARTIFACTS, 'update-failed-leave.png'));
    // Trying again stays on the screen's button.
    await clickOn(desktop.page, '.update-card button', 'Try again');
    await until('the retry downloaded again', async () => (await downloads()) === 2);
    await failedFor('0.2.0');

    await clickOn(desktop.page, '.update-card button', 'Continue without updating');
    await until('the update screen is gone', async () => !(await screen()).shown);
    // The application answers the person: past the welcome screen as a guest, a name typed in.
    await clickOn(desktop.page, '.welcome .btn.ghost');
    await typeInto(desktop.page, '.home .profile-card .field-row input', 'Ada');
    await until('the home screen took the name', () => desktop.page.evaluate(`document.querySelector('.home .profile-card .field-row input').value === 'Ada'`));
    await settledScreenshot(desktop.display, desktop.windowId, join(ARTIFACTS, 'update-left-home.png'));

    // The same version found again stays left: once the application's check and one of the test's
    // own after it are answered and two frames drawn, a screen it took as due would show.
    const before = await checks();
    await desktop.page.evaluate(`(window.dispatchEvent(new Event('online')), true)`);
    await until('the network coming back made the application check', async () => (await checks()) > before);
    await desktop.page.evaluate(`window.__PARLUNE_BRIDGE__.invoke('plugin:updater|check', { timeout: 60000 })
      .then(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true)))))`);
    assert.equal((await screen()).shown, false, 'the version left was offered again in the same run');
    assert.equal(await downloads(), 2);

    // Another version is offered and installed at once.
    await offer(forged, '', packageBytes, '0.2.1');
    await desktop.page.evaluate(`(window.dispatchEvent(new Event('online')), true)`);
    assert.equal((await failedFor('0.2.1')).covers, true);
    assert.equal(await downloads(), 3);
    await clickOn(desktop.page, '.update-card button', 'Continue without updating');
    await until('the update screen is gone again', async () => !(await screen()).shown);

    // The next start offers it again.
    await desktop.stop();
    await launch();
    await failedFor('0.2.1');
  });

  it('waits while a room is open, and installs once it is left', async () => {
    await launch();
    await until('the start check has run', async () => (await checks()) === 1);
    await reloadWith(desktop.page, { 'tw.guest': 'true', 'tw.guestName': q('Ada') });
    await typeInto(desktop.page, `.home input[placeholder=${q(en.roomNamePlaceholder)}]`, 'Den');
    await clickOn(desktop.page, 'form.action-card button[type="submit"]', en.openRoom);
    await until('the room is open', () => desktop.page.evaluate(`Boolean(document.querySelector('.shell[data-view="room"] .invite-code'))`));

    await offer(ours.sign(packagePath), '?hold=0');
    const before = await checks();
    await desktop.page.evaluate(`(window.dispatchEvent(new Event('online')), true)`);
    await until('the network coming back made the application check', async () => (await checks()) > before);
    // A check of the test's own after the application's was answered: once it is answered too and
    // two frames are drawn, an update the application took as due would show and download.
    await desktop.page.evaluate(`window.__PARLUNE_BRIDGE__.invoke('plugin:updater|check', { timeout: 60000 })
      .then(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true)))))`);
    const inRoom = await screen();
    assert.equal(inRoom.shown, false, 'the update screen covered the open room');
    assert.equal(await downloads(), 0);

    await clickOn(desktop.page, '.controls .btn.danger');
    await until('leaving the room started the download', async () => (await downloads()) === 1);
    const shown = await until('the update screen over the application', async () => {
      const s = await screen();
      return s.covers && s;
    });
    assert.match(shown.status ?? '', /^Downloading update \d+%$/);
  });
});

describe('starting with the system, the application in the real window', () => {
  const desktop = useDesktop();
  const entry = () => join(desktop.display.env.XDG_CONFIG_HOME!, 'autostart', 'Parlune.desktop');

  it('writes "1" and creates the entry at the first start, and removes it at a start with "0"', async () => {
    assert.equal(await until('the choice was written', () => desktop.page.evaluate<string | null>(`localStorage.getItem('tw.autostart')`)), '1');
    await until('the entry was made', () => existsSync(entry()));
    assert.equal(readFileSync(entry(), 'utf8').match(/^Exec=(.*)$/m)?.[1], `${resolve(SHELL_BINARY)} --minimized`);

    await reloadWith(desktop.page, { 'tw.autostart': '0' });
    await until('the start with "0" removed the entry', () => !existsSync(entry()));
    assert.equal(await desktop.page.evaluate(`localStorage.getItem('tw.autostart')`), '0');
  });
});

describe('start-up links, the application in the real window', () => {
  const desktop = useDesktop({ program: { args: ['parlune://join/ABCDEF-GHJKLMNP'] } });
  const joinCard = () => desktop.page.evaluate<string | null>(`document.querySelector('.shell[data-view="home"] input.code')?.value ?? null`);
  const secondLaunch = async (args: string[]) => {
    const second = await startProcess(SHELL_BINARY, args, null, { env: desktop.display.env });
    assert.equal(await exitCodeOf(second.child), 0, second.output());
  };

  it('takes a guest without a name past the welcome screen to the join card with the start-up link\'s code, then a second launch\'s', async () => {
    assert.equal(await until('the join card holds the start-up link\'s code', joinCard), 'ABCDEF-GHJKLMNP');
    await secondLaunch(['tarnwicklive://join/QRSTUV-WXYZ2345']);
    await until('the join card holds the second launch\'s code', async () => (await joinCard()) === 'QRSTUV-WXYZ2345');
  });

  it('asks a guest with a name whether to join the linked room', async () => {
    await desktop.page.evaluate(`(localStorage.setItem('tw.guestName', ${q(q('Ada'))}), true)`);
    await reloadWith(desktop.page);
    await until('the home screen', () => desktop.page.evaluate(`Boolean(document.querySelector('.shell[data-view="home"]'))`));
    await secondLaunch(['parlune://join/QRSTUV-WXYZ2345']);
    const asked = await until('the question', () => desktop.page.evaluate<string | null>(`document.querySelector('.modal.confirm p')?.textContent ?? null`));
    assert.equal(asked, en.deepLinkConfirm.replace('{c}', 'QRSTUV-WXYZ2345'));
  });
});

describe('the application in a plain browser', () => {
  it('makes no shell call and loads none of the shell bindings', async () => {
    const dev = await startDevserver();
    const browser = await launchBrowser();
    try {
      const tab = await browser.newPage();
      const requested: string[] = [];
      const errors: string[] = [];
      tab.on('pageerror', (e) => errors.push(e.message));
      tab.on('request', (r) => requested.push(new URL(r.url()).pathname));
      await tab.addInitScript(() => {
        localStorage.setItem('tw.guest', 'true');
        localStorage.setItem('tw.guestName', '"Ada"');
      });
      await tab.goto(dev.web);
      await tab.locator('.shell[data-view="home"] .home-cards').waitFor({ timeout: PATIENCE_MS });
      await tab.waitForLoadState('networkidle');
      assert.deepEqual(await tab.evaluate(() => ['__PARLUNE_BRIDGE__' in window, localStorage.getItem('tw.autostart'), document.querySelector('.update-screen, .titlebar')]), [false, null, null]);
      const chunks = requested.filter((p) => p.startsWith('/assets/') && p.endsWith('.js')).map((p) => p.replace(/^\/assets\//, '').replace(/-[\w-]+\.js$/, ''));
      assert.ok(chunks.includes('index'), JSON.stringify(chunks));
      for (const binding of ['updater', 'process', 'autostart', 'deepLink', 'globalShortcut', 'fs', 'opener', 'path']) assert.ok(!chunks.includes(binding), `${binding} was loaded: ${JSON.stringify(chunks)}`);
      assert.deepEqual(errors, []);
    } finally {
      await browser.dispose();
      await dev.stop();
    }
  });
});
