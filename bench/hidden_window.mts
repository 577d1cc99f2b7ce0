// Memory and CPU of the whole program (shell and engine processes), in one run: shown after load,
// hidden by closing the window, and started with --minimized (never shown). DevTools is detached
// while sampling, so its session costs nothing. A page timer stands in for the work that must go
// on while hidden (presence, message polls).
import { loadavg } from 'node:os';
import { connectToApp, type PageSession } from '../tests/e2e/lib/cdp.ts';
import { startDevserver } from '../tests/e2e/lib/devserver.ts';
import { startShell, type Shell } from '../tests/e2e/lib/shell.ts';
import { startDisplay } from '../tests/e2e/lib/x11.ts';
import { cpuOver, memoryOf, processTree, type Memory } from './lib/procs.ts';

const SETTLE_MS = 5000;
const SAMPLE_MS = 30_000;
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

type Sample = { memory: Memory; cores: number; threads: Array<[string, number]> };

async function sample(shell: Shell): Promise<Sample> {
  await sleep(SETTLE_MS);
  const { cores, threads } = await cpuOver(shell.child.pid!, SAMPLE_MS);
  return { memory: memoryOf(processTree(shell.child.pid!)), cores, threads };
}

const startTicks = (page: PageSession) => page.evaluate(`(window.__ticks = 0, setInterval(() => window.__ticks++, 100), true)`);
const ticks = (page: PageSession) => page.evaluate<number>('window.__ticks');

const display = await startDisplay();
const dev = await startDevserver();
const load = loadavg()[0]!;
const rows: Array<[string, Sample]> = [];
let ticked = 0;
try {
  const shell = await startShell(display);
  try {
    let page = await connectToApp(shell.debugPort);
    await startTicks(page);
    page.close();
    rows.push(['shown after load  ', await sample(shell)]);
    page = await connectToApp(shell.debugPort);
    await page.evaluate(`window.__PARLUNE_BRIDGE__.invoke('plugin:window|close')`);
    const before = await ticks(page);
    page.close();
    rows.push(['hidden (closed)   ', await sample(shell)]);
    page = await connectToApp(shell.debugPort);
    ticked = (await ticks(page)) - before;
    page.close();
  } finally {
    await shell.stop();
  }
  const minimized = await startShell(display, ['--minimized']);
  try {
    (await connectToApp(minimized.debugPort)).close();
    rows.push(['started minimized ', await sample(minimized)]);
  } finally {
    await minimized.stop();
  }
} finally {
  await dev.stop();
  await display.stop();
}
console.log(`${SAMPLE_MS / 1000} s per state, DevTools detached; load average ${load.toFixed(1)} at the start`);
for (const [name, s] of rows) {
  const busiest = s.threads.slice(0, 3).map(([t, c]) => `${t} ${(c * 100).toFixed(2)}`).join(', ');
  console.log(`${name}: ${s.memory.distinctMiB.toFixed(0)} MiB distinct pages, PSS ${s.memory.pssMiB.toFixed(0)} ` +
    `(anonymous ${s.memory.pssAnonMiB.toFixed(0)}); CPU ${(s.cores * 100).toFixed(2)} % of one core${busiest ? ` (${busiest})` : ''}`);
}
const [shown, hidden, minimized] = rows.map((r) => r[1]) as [Sample, Sample, Sample];
console.log(`hidden / shown: distinct pages ${(hidden.memory.distinctMiB / shown.memory.distinctMiB).toFixed(2)}, ` +
  `PSS ${(hidden.memory.pssMiB / shown.memory.pssMiB).toFixed(2)}; minimized / hidden CPU: ${(minimized.cores * 100).toFixed(2)} vs ${(hidden.cores * 100).toFixed(2)} %`);
const expected = (SAMPLE_MS + SETTLE_MS) / 100;
// The engine throttles a hidden page's timers to about once a second; they must not stop.
console.log(`a 100 ms page timer ran ${ticked} times in ${expected / 10} s hidden: ${ticked >= expected / 10 / 2 ? 'timers go on' : 'TIMERS STOPPED'}`);
