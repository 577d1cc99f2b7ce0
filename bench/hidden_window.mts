// Memory and CPU of the whole program (shell and engine processes), in one run: shown after load,
// hidden by closing the window, and started with --minimized (never shown). DevTools is detached
// while sampling, so its session costs nothing. A page timer stands in for the work that must go
// on while hidden (presence, message polls). With HIDDEN_WINDOW_BASELINE set to another build of
// the program, both are measured in the same run and printed side by side.
import { loadavg } from 'node:os';
import { connectToApp, type PageSession } from '../tests/e2e/lib/cdp.ts';
import { startDevserver } from '../tests/e2e/lib/devserver.ts';
import { SHELL_BINARY } from '../tests/e2e/lib/paths.ts';
import { startShell, type Shell } from '../tests/e2e/lib/shell.ts';
import { startDisplay, type Display } from '../tests/e2e/lib/x11.ts';
import { cpuOver, memoryOf, processTree, type Memory } from './lib/procs.ts';

const SETTLE_MS = 5000;
// HIDDEN_WINDOW_SAMPLE_S=120 holds each state for two minutes before its memory is read.
const SAMPLE_MS = Number(process.env.HIDDEN_WINDOW_SAMPLE_S ?? 30) * 1000;
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

type Sample = { memory: Memory; cores: number; threads: Array<[string, number]> };
type States = { shown: Sample; hidden: Sample; minimized: Sample; hiddenTicks: number; minimizedTicks: number };

async function sample(shell: Shell): Promise<Sample> {
  await sleep(SETTLE_MS);
  const { cores, threads } = await cpuOver(shell.child.pid!, SAMPLE_MS);
  return { memory: memoryOf(processTree(shell.child.pid!)), cores, threads };
}

const startTicks = (page: PageSession) => page.evaluate(`(window.__ticks = 0, setInterval(() => window.__ticks++, 100), true)`);
const ticks = async (port: number) => {
  const page = await connectToApp(port);
  try {
    return await page.evaluate<number>('window.__ticks');
  } finally {
    page.close();
  }
};

async function measure(display: Display, binary: string): Promise<States> {
  const shell = await startShell(display, [], {}, binary);
  let shown: Sample, hidden: Sample, hiddenTicks: number;
  try {
    let page = await connectToApp(shell.debugPort);
    await startTicks(page);
    page.close();
    shown = await sample(shell);
    page = await connectToApp(shell.debugPort);
    await page.evaluate(`window.__PARLUNE_BRIDGE__.invoke('plugin:window|close')`);
    const before = await page.evaluate<number>('window.__ticks');
    page.close();
    hidden = await sample(shell);
    hiddenTicks = (await ticks(shell.debugPort)) - before;
  } finally {
    await shell.stop();
  }
  const started = await startShell(display, ['--minimized'], {}, binary);
  try {
    const page = await connectToApp(started.debugPort);
    await startTicks(page);
    page.close();
    const minimized = await sample(started);
    return { shown, hidden, minimized, hiddenTicks, minimizedTicks: await ticks(started.debugPort) };
  } finally {
    await started.stop();
  }
}

const baseline = process.env.HIDDEN_WINDOW_BASELINE;
const display = await startDisplay();
const dev = await startDevserver();
const load = loadavg()[0]!;
const runs: Array<[string, States]> = [];
try {
  if (baseline) runs.push(['before', await measure(display, baseline)]);
  runs.push([baseline ? 'after' : 'this build', await measure(display, process.env.HIDDEN_WINDOW_PROGRAM ?? SHELL_BINARY)]);
} finally {
  await dev.stop();
  await display.stop();
}

const line = (s: Sample) => {
  const busiest = s.threads.slice(0, 3).map(([t, c]) => `${t} ${(c * 100).toFixed(2)}`).join(', ');
  return `${s.memory.distinctMiB.toFixed(0)} MiB distinct pages, PSS ${s.memory.pssMiB.toFixed(0)} ` +
    `(anonymous ${s.memory.pssAnonMiB.toFixed(0)}); CPU ${(s.cores * 100).toFixed(2)} % of one core${busiest ? ` (${busiest})` : ''}`;
};
// The engine throttles a hidden page's timers to about once a second; they must not stop.
const expectedHidden = (SAMPLE_MS + SETTLE_MS) / 1000;
const timers = (n: number) => `${n} in ${expectedHidden} s: ${n >= expectedHidden / 2 ? 'timers go on' : 'TIMERS STOPPED'}`;
console.log(`${SAMPLE_MS / 1000} s per state, DevTools detached; load average ${load.toFixed(1)} at the start`);
for (const [name, r] of runs) {
  console.log(`${name}:`);
  console.log(`  shown after load : ${line(r.shown)}`);
  console.log(`  hidden (closed)  : ${line(r.hidden)}`);
  console.log(`  started minimized: ${line(r.minimized)}`);
  console.log(`  hidden / shown: distinct pages ${(r.hidden.memory.distinctMiB / r.shown.memory.distinctMiB).toFixed(2)}, ` +
    `PSS ${(r.hidden.memory.pssMiB / r.shown.memory.pssMiB).toFixed(2)}; minimized / hidden CPU: ` +
    `${(r.minimized.cores * 100).toFixed(2)} vs ${(r.hidden.cores * 100).toFixed(2)} %`);
  console.log(`  a 100 ms page timer ran, hidden: ${timers(r.hiddenTicks)}; started minimized: ${timers(r.minimizedTicks)}`);
}
if (runs.length === 2) {
  const [[, b], [, a]] = runs as [[string, States], [string, States]];
  const ratio = (x: number, y: number) => (y === 0 ? 'n/a' : (x / y).toFixed(2));
  for (const state of ['shown', 'hidden', 'minimized'] as const) {
    console.log(`after / before, ${state}: distinct pages ${ratio(a[state].memory.distinctMiB, b[state].memory.distinctMiB)}, ` +
      `CPU ${ratio(a[state].cores, b[state].cores)} (${(a[state].cores * 100).toFixed(2)} vs ${(b[state].cores * 100).toFixed(2)} %)`);
  }
}
