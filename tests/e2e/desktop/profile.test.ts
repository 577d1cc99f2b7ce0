import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { connectToApp, type PageSession } from '../lib/cdp.ts';
import { useDesktop } from '../lib/desktopSuite.ts';
import { until } from '../lib/patience.ts';
import { exitCodeOf } from '../lib/process.ts';
import { startShell, type Shell, shellsWith } from '../lib/shell.ts';
import { waitForWindow } from '../lib/x11.ts';

// The time between a write and the end of the process is what these tests are about.
const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

// Both stores the interface keeps its data in: local storage and IndexedDB.
const writeBoth = (value: string) => `(async () => {
  localStorage.setItem('kept', ${JSON.stringify(value)});
  const db = await new Promise((ok, fail) => {
    const open = indexedDB.open('kept', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('kv');
    open.onsuccess = () => ok(open.result);
    open.onerror = () => fail(open.error);
  });
  await new Promise((ok, fail) => {
    const tx = db.transaction('kv', 'readwrite');
    tx.objectStore('kv').put(${JSON.stringify(value)}, 'kept');
    tx.oncomplete = ok;
    tx.onerror = () => fail(tx.error);
  });
  db.close();
  return true;
})()`;
const readBoth = `(async () => {
  const db = await new Promise((ok, fail) => {
    const open = indexedDB.open('kept', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('kv');
    open.onsuccess = () => ok(open.result);
    open.onerror = () => fail(open.error);
  });
  const indexed = await new Promise((ok, fail) => {
    const get = db.transaction('kv').objectStore('kv').get('kept');
    get.onsuccess = () => ok(get.result ?? null);
    get.onerror = () => fail(get.error);
  });
  db.close();
  return { local: localStorage.getItem('kept'), indexed };
})()`;

describe('the window keeps what the page stores, per user', () => {
  // Each test starts the program for users of its own, some more than once.
  const desktop = useDesktop({ program: false });
  const homes: string[] = [];
  after(() => {
    for (const home of homes) rmSync(home, { recursive: true, force: true });
  });

  /** A user of their own: only HOME says where the data goes, as on a desktop without XDG variables. */
  const newHome = () => {
    const home = mkdtempSync(join(tmpdir(), 'parlune-home-'));
    homes.push(home);
    mkdirSync(join(home, 'runtime'), { mode: 0o700 });
    return home;
  };
  const start = (home: string, args: string[] = []) =>
    startShell(desktop.display, args, {
      HOME: home,
      XDG_DATA_HOME: undefined,
      XDG_CACHE_HOME: undefined,
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_RUNTIME_DIR: join(home, 'runtime'),
    });
  const open = async (shell: Shell) => connectToApp(shell.debugPort);
  const bridgeCall = (page: PageSession, cmd: string) =>
    // The process may end before the reply gets out: send and do not wait for one.
    page.evaluate(`void setTimeout(() => window.__PARLUNE_BRIDGE__.invoke(${JSON.stringify(cmd)}), 50)`);

  it('keeps local storage and IndexedDB over an exit, a restart, a terminate signal and a killed process, in a 0700 folder', async () => {
    const home = newHome();
    const marker = `parlune://profile-probe-${process.pid}-${Date.now()}`;
    let restarted = 0;
    const ways: Array<[string, (shell: Shell, page: PageSession) => Promise<PageSession>]> = [
      // The same exit the tray's "Çıkış" item takes.
      ['exit', async (shell, page) => {
        await bridgeCall(page, 'plugin:process|exit');
        assert.equal(await exitCodeOf(shell.child), 0);
        return open(await start(home, [marker]));
      }],
      ['restart', async (shell, page) => {
        await bridgeCall(page, 'plugin:process|restart');
        assert.equal(await exitCodeOf(shell.child), 0);
        restarted = await until('the restarted program', () => shellsWith(marker).find((p) => p !== shell.child.pid));
        // It may not get the DevTools address while the old one still holds it: once its window is
        // up it ends, and a fresh start reads what the two left.
        await waitForWindow(desktop.display, 'Parlune');
        process.kill(restarted, 'SIGTERM');
        await until('the restarted program ended', () => !existsSync(`/proc/${restarted}`));
        return open(await start(home, [marker]));
      }],
      // As a logout or a service manager ends it: at once, and it quits as "Çıkış" does.
      ['a terminate signal right after the write', async (shell) => {
        shell.child.kill('SIGTERM');
        assert.equal(await exitCodeOf(shell.child), 0);
        return open(await start(home, [marker]));
      }],
      ['a kill 10 s after the write', async (shell) => {
        await pause(10_000);
        shell.child.kill('SIGKILL');
        await exitCodeOf(shell.child);
        return open(await start(home, [marker]));
      }],
    ];
    for (const [way, end] of ways) {
      const shell = await start(home, [marker]);
      const page = await open(shell);
      const value = `kept-${way}-${Math.random().toString(36).slice(2)}`;
      assert.equal(await page.evaluate(writeBoth(value)), true);
      const next = await end(shell, page);
      page.close();
      assert.deepEqual(await next.evaluate(readBoth), { local: value, indexed: value }, `after ${way}`);
      next.close();
      for (const pid of shellsWith(marker)) process.kill(pid, 'SIGTERM');
      await until('the program ended', () => shellsWith(marker).length === 0);
    }
    assert.ok(restarted > 0);

    const share = join(home, '.local', 'share');
    const folder = join(share, 'Parlune', 'profiles', 'main');
    for (const made of [share, join(share, 'Parlune'), join(share, 'Parlune', 'profiles'), folder]) {
      assert.equal(statSync(made).mode & 0o777, 0o700, made);
    }
    const held = readdirSync(folder);
    assert.ok(held.includes('Local Storage') && held.includes('IndexedDB'), `the stores are not in ${folder}: ${held.join(', ')}`);
    assert.ok(existsSync(join(folder, 'http-cache')), 'the HTTP cache is not in the profile folder');
  });

  it('keeps what the interface stored 2 s before the process was killed, in local storage and IndexedDB', async () => {
    const home = newHome();
    const keys = `JSON.stringify(['tw.lang', 'tw.pttKey', 'tw.gateDb', 'tw.emoji.recent'].map((k) => localStorage.getItem(k)))`;
    const first = await start(home);
    const page = await open(first);
    await until('the first start stored its choices', async () => JSON.parse(await page.evaluate<string>(keys)).slice(0, 2).every((v: unknown) => v !== null));
    // A person's changes: two settings changed, one set for the first time, one set and taken back.
    const value = `kept-${Math.random().toString(36).slice(2)}`;
    await page.evaluate(`(localStorage.setItem('tw.lang', '"tr"'), localStorage.setItem('tw.pttKey', '"F9"'), localStorage.setItem('tw.gateDb', '-42'),
      localStorage.setItem('tw.emoji.recent', '["x"]'), localStorage.removeItem('tw.emoji.recent'), true)`);
    assert.equal(await page.evaluate(writeBoth(value)), true);
    // Neither an exit nor a signal the program could answer: the whole process ends at once.
    await pause(2_000);
    first.child.kill('SIGKILL');
    await exitCodeOf(first.child);
    page.close();

    const again = await start(home);
    const next = await open(again);
    // The interface read them back before it drew itself, and has started with them.
    await until('the interface speaks Turkish', async () => (await next.evaluate<string>('document.body.innerText')).includes('Hoş geldin'));
    assert.deepEqual(JSON.parse(await next.evaluate<string>(keys)), ['"tr"', '"F9"', '-42', null]);
    assert.equal((await next.evaluate<{ indexed: unknown }>(readBoth)).indexed, value);
    next.close();
    await again.stop();
  });

  it('gives another user none of it', async () => {
    const [first, second] = [newHome(), newHome()];
    const a = await start(first);
    const pageA = await open(a);
    await pageA.evaluate(writeBoth('first-only'));
    pageA.close();
    await a.stop();

    const b = await start(second);
    const pageB = await open(b);
    assert.deepEqual(await pageB.evaluate(readBoth), { local: null, indexed: null });
    pageB.close();
    await b.stop();
  });

  it("starts again with the interface's own choices: language, push-to-talk key and noise suppression", async () => {
    const home = newHome();
    const keys = `JSON.stringify(['tw.lang', 'tw.pttKey', 'tw.noise'].map((k) => localStorage.getItem(k)))`;
    const first = await start(home);
    const page = await open(first);
    // The first start writes its defaults; the choices below are what a person would have changed.
    await until('the first start stored its choices', async () => JSON.parse(await page.evaluate<string>(keys)).every((v: unknown) => v !== null));
    await page.evaluate(`(localStorage.setItem('tw.lang', '"tr"'), localStorage.setItem('tw.pttKey', '"F9"'), localStorage.setItem('tw.noise', 'false'), true)`);
    await bridgeCall(page, 'plugin:process|exit');
    assert.equal(await exitCodeOf(first.child), 0);
    page.close();

    const again = await start(home);
    const next = await open(again);
    await until('the interface speaks Turkish', async () => (await next.evaluate<string>('document.body.innerText')).includes('Hoş geldin'));
    assert.deepEqual(JSON.parse(await next.evaluate<string>(keys)), ['"tr"', '"F9"', 'false']);
    next.close();
    await again.stop();
  });
});
