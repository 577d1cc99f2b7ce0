import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { useDesktop } from '../lib/desktopSuite.ts';
import { until } from '../lib/patience.ts';
import { TEST_UPDATE_KEY_SHELL } from '../lib/paths.ts';

const ARCH: Record<string, string> = { x64: 'x86_64', arm64: 'aarch64' };
const MANIFEST = `linux-${ARCH[process.arch] ?? process.arch}.json`;
const PLATFORM = MANIFEST.replace('.json', '');

interface KeyPair {
  pub: string;
  sign: (file: string, comment: string) => string;
}

/** A throw-away key pair made by the minisign program; `pub` and signatures in their base64 forms. */
function keyPair(dir: string, name: string): KeyPair {
  const pub = join(dir, `${name}.pub`);
  const sec = join(dir, `${name}.sec`);
  execFileSync('minisign', ['-G', '-W', '-p', pub, '-s', sec], { stdio: 'ignore' });
  return {
    pub: readFileSync(pub).toString('base64'),
    sign(file, comment) {
      execFileSync('minisign', ['-S', '-s', sec, '-m', file, '-x', `${file}.minisig`, '-t', comment], { stdio: 'ignore' });
      return readFileSync(`${file}.minisig`, 'utf8');
    },
  };
}

const b64 = (text: string) => Buffer.from(text).toString('base64');

type Outcome<T> = { ok: true; value: T } | { ok: false; error: string };
interface Update {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  rawJson: unknown;
}
interface ChannelMessage {
  event: string;
  data?: { contentLength?: number | null; chunkLength?: number };
}

describe('updater in the real window', () => {
  const work = mkdtempSync(join(tmpdir(), 'parlune-update-'));
  const appDir = join(work, 'app');
  const program = join(appDir, 'parlune');
  const marker = join(work, 'restarted');
  let ours: KeyPair;
  let theirs: KeyPair;

  // The new version: a program that says it ran, padded to a size that arrives in pieces.
  const packagePath = join(work, 'package.bin');
  const packageBytes = Buffer.concat([
    Buffer.from(`#!/bin/sh\nprintf 'new version ran:%s\\n' "$*" > "$UPDATE_MARKER"\nexit 0\n# `),
    Buffer.from(randomBytes(300_000).toString('hex')),
    Buffer.from('\n'),
  ]);

  const put = (path: string, body: string | Buffer, query = '') =>
    fetch(`${desktop.dev.api}/__updates/${path}${query}`, { method: 'PUT', body: typeof body === 'string' ? body : new Uint8Array(body) }).then((r) => assert.equal(r.status, 204));
  const manifest = (version: string, signature: string, url = `${desktop.dev.api}/updates/packages/new.bin`) => ({
    version,
    notes: 'Faster rooms',
    pub_date: '2024-05-01T10:00:00Z',
    platforms: { [PLATFORM]: { url, signature: b64(signature) } },
  });
  const check = (timeout = 30_000) =>
    desktop.page.evaluate<Outcome<Update | null>>(`window.__PARLUNE_BRIDGE__.invoke('plugin:updater|check', { timeout: ${timeout} })
      .then((value) => ({ ok: true, value }), (error) => ({ ok: false, error: String(error) }))`);
  const downloadAndInstall = (rid: number) =>
    desktop.page.evaluate<Outcome<null> & { events: ChannelMessage[] }>(`(async () => {
      const bridge = window.__PARLUNE_BRIDGE__;
      const events = [];
      const channel = bridge.transformCallback((m) => events.push(m));
      try {
        const value = await bridge.invoke('plugin:updater|download_and_install', { rid: ${rid}, onEvent: channel });
        return { ok: true, value, events };
      } catch (error) {
        return { ok: false, error: String(error), events };
      } finally {
        bridge.unregisterCallback(channel);
      }
    })()`);
  // The program's folder: names and contents.
  const disk = () =>
    readdirSync(appDir)
      .sort()
      .map((name) => `${name} ${createHash('sha256').update(readFileSync(join(appDir, name))).digest('hex')}`);

  before(() => {
    ours = keyPair(work, 'ours');
    theirs = keyPair(work, 'theirs');
    writeFileSync(packagePath, packageBytes);
    mkdirSync(appDir);
    copyFileSync(TEST_UPDATE_KEY_SHELL, program);
    // What a run killed during its download leaves beside the program.
    for (const name of ['.update-Qx81bZ', '.update-000aaa']) writeFileSync(join(appDir, name), packageBytes.subarray(0, 4096));
  });
  const desktop = useDesktop({
    program: { binary: program, window: false, env: () => ({ LOCALAPPDATA: join(work, 'local'), PARLUNE_TEST_UPDATE_KEY: ours.pub, UPDATE_MARKER: marker }) },
  });
  after(() => rmSync(work, { recursive: true, force: true }));

  it('removes the partial downloads a killed run left beside the program when it starts', async () => {
    // The setup step removes them before the page is served; waited for all the same.
    await until('the partial downloads are gone', () => readdirSync(appDir).length === 1);
    assert.deepEqual(readdirSync(appDir), ['parlune']);
  });

  it('offers only a version newer than the running one', async () => {
    const signature = ours.sign(packagePath, 'timestamp:1 file:new.bin');
    for (const version of ['0.1.63', '0.1.62', '0.1.63+build.7', '0.1.63-rc.1']) {
      await put(MANIFEST, JSON.stringify(manifest(version, signature)));
      assert.deepEqual(await check(), { ok: true, value: null }, version);
    }
    const offered = manifest('0.2.0-beta.1', signature);
    await put(MANIFEST, JSON.stringify(offered));
    const result = await check();
    assert.ok(result.ok && result.value, JSON.stringify(result));
    const { rid, ...rest } = result.value;
    assert.equal(typeof rid, 'number');
    assert.deepEqual(rest, {
      currentVersion: '0.1.63',
      version: '0.2.0-beta.1',
      date: '2024-05-01T10:00:00Z',
      body: 'Faster rooms',
      rawJson: offered,
    });
  });

  it('refuses bad manifests, signatures and downloads, leaving the program folder as it was', async () => {
    const before = disk();
    const good = ours.sign(packagePath, 'timestamp:1 file:new.bin');
    const lines = good.split('\n');
    const flipped = Buffer.from(packageBytes);
    flipped[1000] ^= 0x01;
    const cases: Array<{ what: string; manifest: string; manifestQuery?: string; pkg?: Buffer; pkgQuery?: string; timeout?: number; refusal: RegExp }> = [
      { what: 'not JSON', manifest: '<html>502</html>', refusal: /not a JSON object/ },
      {
        what: 'no signature',
        manifest: JSON.stringify({ version: '0.2.0', url: `${desktop.dev.api}/updates/packages/new.bin` }),
        refusal: /no signature/,
      },
      { what: 'another key', manifest: JSON.stringify(manifest('0.2.0', theirs.sign(packagePath, 't'))), refusal: /not with the configured key/ },
      { what: 'a truncated signature file', manifest: JSON.stringify(manifest('0.2.0', good.slice(0, good.length / 2))), refusal: /not a complete minisign signature/ },
      { what: 'a time-out', manifest: JSON.stringify(manifest('0.2.0', good)), manifestQuery: '?delay=10000', timeout: 500, refusal: /timed out after 500 ms/ },
      { what: 'a flipped byte', manifest: JSON.stringify(manifest('0.2.0', good)), pkg: flipped, refusal: /does not match its signature/ },
      {
        what: 'a tampered trusted comment',
        manifest: JSON.stringify(manifest('0.2.0', [lines[0], lines[1], lines[2] + ' version:9', lines[3], ''].join('\n'))),
        refusal: /trusted comment does not match/,
      },
      {
        what: 'a download that stops halfway',
        manifest: JSON.stringify(manifest('0.2.0', good)),
        pkgQuery: `?cut=${packageBytes.length >> 1}`,
        refusal: /closed|ended after/i,
      },
    ];
    for (const c of cases) {
      await put(MANIFEST, c.manifest, c.manifestQuery);
      await put('packages/new.bin', c.pkg ?? packageBytes, c.pkgQuery);
      const checked = await check(c.timeout);
      let error = checked.ok ? '' : checked.error;
      if (checked.ok) {
        assert.ok(checked.value, c.what);
        const installed = await downloadAndInstall(checked.value.rid);
        assert.equal(installed.ok, false, `${c.what} was installed`);
        if (!installed.ok) error = installed.error;
        if (c.pkgQuery) assert.ok(!installed.events.some((e) => e.event === 'Finished'), c.what);
      }
      assert.match(error, c.refusal, c.what);
      assert.deepEqual(disk(), before, `${c.what} changed the program folder`);
    }
  });

  it('downloads with progress summing to the size, installs and restarts as the new version', async () => {
    await put(MANIFEST, JSON.stringify(manifest('0.2.0', ours.sign(packagePath, 'timestamp:1 file:new.bin'))));
    await put('packages/new.bin', packageBytes);
    const checked = await check();
    assert.ok(checked.ok && checked.value, JSON.stringify(checked));
    const installed = await downloadAndInstall(checked.value.rid);
    assert.ok(installed.ok, JSON.stringify(installed.ok ? '' : installed.error));
    const { events } = installed;
    assert.deepEqual(events[0], { event: 'Started', data: { contentLength: packageBytes.length } });
    assert.deepEqual(events.at(-1), { event: 'Finished' });
    const progress = events.slice(1, -1);
    assert.ok(progress.every((e) => e.event === 'Progress'));
    assert.equal(progress.reduce((sum, e) => sum + (e.data?.chunkLength ?? 0), 0), packageBytes.length);
    assert.deepEqual(readFileSync(program), packageBytes);
    assert.deepEqual(readdirSync(appDir), ['parlune']);

    const exited = new Promise<number | null>((done) => desktop.shell.child.once('exit', (code) => done(code)));
    // Asked for after the evaluation has answered: the program ends without answering the restart.
    await desktop.page.evaluate(`setTimeout(() => window.__PARLUNE_BRIDGE__.invoke('plugin:process|restart')), 'asked'`);
    assert.equal(await exited, 0);
    await until('the new version ran', () => existsSync(marker));
    assert.equal(readFileSync(marker, 'utf8'), 'new version ran:\n');
  });
});
