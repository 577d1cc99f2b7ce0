// Start to page load, and resident memory after load: the desktop shell side by side with
// Debian's Chromium loading the same built interface headless. Several rounds, alternating.
import { readdirSync, readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { connectToApp, connectToPage, evaluateAcrossNavigation } from '../tests/e2e/lib/cdp.ts';
import { startDevserver } from '../tests/e2e/lib/devserver.ts';
import { SHELL_BINARY } from '../tests/e2e/lib/paths.ts';
import { startProcess } from '../tests/e2e/lib/process.ts';
import { freePort } from '../tests/e2e/lib/shell.ts';
import { startDisplay } from '../tests/e2e/lib/x11.ts';

const ROUNDS = 5;
const profiles: string[] = [];

/** Resident memory of a process and all its descendants, in MiB. */
function treeRssMiB(root: number): number {
  const parent = new Map<number, number>();
  const rss = new Map<number, number>();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = readFileSync(`/proc/${d}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(d), Number(fields[1]));
      rss.set(Number(d), Number(fields[21]) * 4096);
    } catch {
      // gone meanwhile
    }
  }
  const inTree = (pid: number): boolean => pid === root || (parent.has(pid) && pid > 1 && inTree(parent.get(pid)!));
  let total = 0;
  for (const [pid, bytes] of rss) if (inTree(pid)) total += bytes;
  return total / 1024 / 1024;
}

async function measure(start: (port: number) => Promise<{ pid: number; stop: () => Promise<void> }>, app: boolean) {
  const port = await freePort();
  const t0 = Date.now();
  const proc = await start(port);
  const page = app ? await connectToApp(port) : await connectToPage(port, 20_000, 'http://');
  const loadEnd = await evaluateAcrossNavigation<number>(page, `new Promise((r) => {
    const done = () => performance.timing.loadEventEnd > 0 ? r(performance.timing.loadEventEnd) : setTimeout(done, 10);
    done();
  })`);
  await new Promise((r) => setTimeout(r, 1500));
  const memory = treeRssMiB(proc.pid);
  page.close();
  await proc.stop();
  return { ms: loadEnd - t0, memory };
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;

const display = await startDisplay();
const dev = await startDevserver();
const shell = { ms: [] as number[], memory: [] as number[] };
const chromium = { ms: [] as number[], memory: [] as number[] };
try {
  for (let i = 0; i < ROUNDS; i++) {
    const s = await measure(async (port) => {
      const p = await startProcess(SHELL_BINARY, [], null, {
        env: { ...display.env, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` },
      });
      return { pid: p.child.pid!, stop: p.stop };
    }, true);
    shell.ms.push(s.ms);
    shell.memory.push(s.memory);
    const c = await measure(async (port) => {
      const profile = mkdtempSync(join(tmpdir(), 'parlune-bench-'));
      const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`, `--remote-debugging-port=${port}`];
      if (process.getuid?.() === 0) args.push('--no-sandbox');
      // Its own process group, so its helper processes end with it.
      const p = await startProcess('/usr/bin/chromium', [...args, dev.web], null, { detached: true });
      profiles.push(profile);
      return {
        pid: p.child.pid!,
        stop: async () => {
          process.kill(-p.child.pid!, 'SIGTERM');
          await p.stop();
        },
      };
    }, false);
    chromium.ms.push(c.ms);
    chromium.memory.push(c.memory);
  }
} finally {
  await dev.stop();
  await display.stop();
  // Chromium's helpers may still be writing their profile for a moment after it ends.
  await new Promise((r) => setTimeout(r, 1000));
  for (const p of profiles) rmSync(p, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}
const [sm, cm] = [median(shell.ms), median(chromium.ms)];
const [sr, cr] = [median(shell.memory), median(chromium.memory)];
console.log(`start to load (median of ${ROUNDS}): shell ${sm} ms, chromium --headless ${cm} ms, ratio ${(sm / cm).toFixed(2)}`);
console.log(`resident memory after load: shell ${sr.toFixed(0)} MiB, chromium --headless ${cr.toFixed(0)} MiB, ratio ${(sr / cr).toFixed(2)}`);
