// Start to first contentful paint, and memory after load: the desktop program (software scene
// graph, its default, and the GPU one) side by side with Debian's Chromium showing the same built
// interface as an app window on the same display, at the same priority. Both are timed from the
// program's start. Several rounds, alternating, so machine noise falls on all three.
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { connectToApp, connectToPage, evaluateAcrossNavigation } from '../tests/e2e/lib/cdp.ts';
import { startDevserver } from '../tests/e2e/lib/devserver.ts';
import { SHELL_BINARY } from '../tests/e2e/lib/paths.ts';
import { startProcess } from '../tests/e2e/lib/process.ts';
import { withoutPriorityRaise } from '../tests/e2e/lib/priority.ts';
import { freePort } from '../tests/e2e/lib/shell.ts';
import { startDisplay } from '../tests/e2e/lib/x11.ts';
import { median, memoryOf, processTree, type Memory } from './lib/procs.ts';

const ROUNDS = 5;
const SETTLE_MS = 3000;
const profiles: string[] = [];

// The page's first contentful paint: wall-clock time, and time since its navigation began (what
// the page's own scripts cost, without the start of the process).
const FIRST_PAINT = `new Promise((resolve) => {
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) if (e.name === 'first-contentful-paint') resolve([performance.timeOrigin + e.startTime, e.startTime]);
  }).observe({ type: 'paint', buffered: true });
})`;

type Starter = (port: number) => Promise<{ pid: number; stop: () => Promise<void> }>;

async function measure(start: Starter, app: boolean): Promise<{ ms: number; pageMs: number; memory: Memory }> {
  const port = await freePort();
  const t0 = Date.now();
  const proc = await start(port);
  try {
    const page = app ? await connectToApp(port) : await connectToPage(port, 'http://');
    const [painted, pageMs] = await evaluateAcrossNavigation<[number, number]>(page, FIRST_PAINT);
    page.close();
    await new Promise((r) => setTimeout(r, SETTLE_MS));
    return { ms: painted - t0, pageMs, memory: memoryOf(processTree(proc.pid)) };
  } finally {
    await proc.stop();
  }
}

const display = await startDisplay();
const dev = await startDevserver();
const shellWith = (env: NodeJS.ProcessEnv, binary = SHELL_BINARY): Starter => async (port) => {
  const p = await startProcess(binary, [], null, {
    env: { ...display.env, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`, ...env },
  });
  return { pid: p.child.pid!, stop: p.stop };
};
const chromium: Starter = async (port) => {
  const profile = mkdtempSync(join(tmpdir(), 'parlune-bench-'));
  profiles.push(profile);
  const args = ['--disable-gpu', '--no-first-run', '--no-default-browser-check', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`, `--remote-debugging-port=${port}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  // Its own process group, so its helper processes end with it; started as the window is, without
  // the right to raise its threads' priorities.
  const p = await startProcess(...withoutPriorityRaise('/usr/bin/chromium', [...args, `--app=${dev.web}`]), null, { detached: true, env: { ...process.env, ...display.env } });
  return {
    pid: p.child.pid!,
    stop: async () => {
      process.kill(-p.child.pid!, 'SIGTERM');
      await p.stop();
    },
  };
};
const baseline = process.env.PARLUNE_BENCH_BASELINE;
const runs = [
  { name: 'shell (software scene graph)', start: shellWith({}), app: true },
  { name: 'shell (PARLUNE_GPU=1)       ', start: shellWith({ PARLUNE_GPU: '1' }), app: true },
  { name: 'chromium --app              ', start: chromium, app: false },
  // Another build of the program, for a before/after comparison in the same rounds.
  ...(baseline ? [{ name: 'shell, PARLUNE_BENCH_BASELINE', start: shellWith({}, baseline), app: true }] : []),
].map((r) => ({ ...r, ms: [] as number[], pageMs: [] as number[], memory: [] as Memory[] }));
const load = loadavg()[0]!;
try {
  for (let i = 0; i < ROUNDS; i++) {
    for (const r of runs) {
      const m = await measure(r.start, r.app);
      r.ms.push(m.ms);
      r.pageMs.push(m.pageMs);
      r.memory.push(m.memory);
    }
  }
} finally {
  await dev.stop();
  await display.stop();
  // Chromium's helpers may still be writing their profile for a moment after it ends.
  await new Promise((r) => setTimeout(r, 1000));
  for (const p of profiles) rmSync(p, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}

const mid = (r: (typeof runs)[number], key: keyof Memory) => median(r.memory.map((m) => m[key]));
const [soft, gpu, browser, before] = runs as [(typeof runs)[number], (typeof runs)[number], (typeof runs)[number], (typeof runs)[number] | undefined];
console.log(`median of ${ROUNDS} rounds, load average ${load.toFixed(1)} at the start (${(await import('node:os')).cpus().length} cores)`);
for (const r of runs) {
  console.log(`${r.name}: first paint ${median(r.ms).toFixed(0)} ms (${median(r.pageMs).toFixed(0)} ms after navigation); after load ${mid(r, 'distinctMiB').toFixed(0)} MiB distinct pages, ` +
    `PSS ${mid(r, 'pssMiB').toFixed(0)} (anonymous ${mid(r, 'pssAnonMiB').toFixed(0)}), summed RSS ${mid(r, 'rssMiB').toFixed(0)}`);
}
const ratio = (a: number, b: number) => (a / b).toFixed(2);
console.log(`first paint, shell / chromium: ${ratio(median(soft.ms), median(browser.ms))} (GPU scene graph ${ratio(median(gpu.ms), median(browser.ms))})`);
console.log(`distinct pages, shell / chromium: ${ratio(mid(soft, 'distinctMiB'), mid(browser, 'distinctMiB'))}; software / GPU scene graph: ${ratio(mid(soft, 'distinctMiB'), mid(gpu, 'distinctMiB'))}`);
if (before) console.log(`first paint, shell / baseline: ${ratio(median(soft.ms), median(before.ms))}, after navigation ${ratio(median(soft.pageMs), median(before.pageMs))}; distinct pages ${ratio(mid(soft, 'distinctMiB'), mid(before, 'distinctMiB'))}`);
