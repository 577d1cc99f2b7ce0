import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { connectToApp } from '../lib/cdp.ts';
import { useDesktop } from '../lib/desktopSuite.ts';
import { until } from '../lib/patience.ts';
import { ROOM_SHELL } from '../lib/paths.ts';

const parentOf = (pid: string) => readFileSync(`/proc/${pid}/status`, 'utf8').match(/^PPid:\s+(\d+)/m)?.[1] ?? '0';

const typeOf = (pid: string) =>
  readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').find((a) => a.startsWith('--type=')) ?? '';

/**
 * The renderer processes below the program's main process. Without a sandbox (as root) the
 * engine forks them from its zygote, so they keep the zygote's command line: a zygote's child.
 */
function renderers(main: number): number[] {
  const found: number[] = [];
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const type = typeOf(pid);
      const isRenderer = type === '--type=renderer' || (type === '--type=zygote' && typeOf(parentOf(pid)) === '--type=zygote');
      if (!isRenderer) continue;
      for (let up = parentOf(pid); up !== '0' && up !== '1'; up = parentOf(up)) {
        if (Number(up) === main) {
          found.push(Number(pid));
          break;
        }
      }
    } catch {
      // ended meanwhile
    }
  }
  return found;
}

describe('the page comes back when its renderer process dies', () => {
  const local = mkdtempSync(join(tmpdir(), 'parlune-renderer-'));
  // The room test variant: its page takes no crash texts, so each one the shell writes stays to be counted.
  const desktop = useDesktop({ program: { binary: ROOM_SHELL, env: () => ({ LOCALAPPDATA: local }), window: false } });
  after(() => rmSync(local, { recursive: true, force: true }));
  const crashes = () => join(local, 'Tarnwick Live', 'crashes');
  const crashTexts = () => (existsSync(crashes()) ? readdirSync(crashes()).map((f) => readFileSync(join(crashes(), f), 'utf8')) : []);
  /** The crash texts once there are `count`: the shell writes them after the renderer has gone. */
  const textsReach = async (count: number) => {
    await until(`${count} crash texts`, () => crashTexts().length >= count);
    return crashTexts();
  };

  const kill = async (): Promise<number> => {
    const [pid] = await until('a renderer', () => {
      const now = renderers(desktop.shell.child.pid!);
      return now.length === 1 ? now : null;
    });
    process.kill(pid!, 'SIGKILL');
    await until('the renderer ended', () => !renderers(desktop.shell.child.pid!).includes(pid!));
    return pid!;
  };
  /** The page is back once its bridge answers, from a new document. */
  const bridgeWorks = async () => {
    const page = await until('the page is back', () => connectToApp(desktop.shell.debugPort).catch(() => null));
    try {
      return await page.evaluate<boolean>(`window.__PARLUNE_BRIDGE__.invoke('plugin:window|is_visible')`);
    } finally {
      page.close();
    }
  };

  it('reloads the page with a working bridge and writes one crash text naming how the renderer ended', async () => {
    const before = crashTexts().length;
    const killed = await kill();
    assert.equal(await bridgeWorks(), true);
    assert.ok(!renderers(desktop.shell.child.pid!).includes(killed));
    const texts = await textsReach(before + 1);
    assert.equal(texts.length, before + 1);
    assert.match(texts.at(-1)!, /^v0\.1\.0 panicked at [^\n]+:\d+:\d+:\nthe page's renderer process ended \((killed|crashed|abnormal), exit code -?\d+\)$/);
    assert.equal(desktop.shell.child.exitCode, null, 'the program ended');
  });

  it('comes back after three quick deaths in a row, one crash text each', async () => {
    const before = crashTexts().length;
    for (let death = 0; death < 3; death++) await kill();
    // The pause grows with each quick death (unit-tested); here it ends with the page back.
    assert.equal(await bridgeWorks(), true);
    assert.equal((await textsReach(before + 3)).length, before + 3);
    assert.equal(desktop.shell.child.exitCode, null, 'the program ended');
  });
});
