// The program's proportional memory (PSS, so shared pages count once) and CPU time over all of its
// processes, first with the window shown, then hidden by closing it, in one run. A page timer
// stands in for a room that keeps working while hidden.
import { readdirSync, readFileSync } from 'node:fs';
import { connectToApp } from '../tests/e2e/lib/cdp.ts';
import { startDevserver } from '../tests/e2e/lib/devserver.ts';
import { startShell } from '../tests/e2e/lib/shell.ts';
import { startDisplay } from '../tests/e2e/lib/x11.ts';

const SETTLE_MS = 5000;
const SAMPLE_MS = 10_000;
const TICKS_PER_SECOND = 100; // clock ticks of /proc/<pid>/stat on Linux
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

function tree(root: number): number[] {
  const parents = new Map<number, number[]>();
  for (const d of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const ppid = Number(readFileSync(`/proc/${d}/stat`, 'utf8').split(') ')[1]!.split(' ')[1]);
      parents.set(ppid, [...(parents.get(ppid) ?? []), Number(d)]);
    } catch {
      // gone meanwhile
    }
  }
  const out = [root];
  for (let i = 0; i < out.length; i++) out.push(...(parents.get(out[i]!) ?? []));
  return out;
}

const pssKb = (pids: number[]) =>
  pids.reduce((sum, pid) => {
    try {
      return sum + Number(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+)/m)![1]);
    } catch {
      return sum;
    }
  }, 0);

const cpuTicks = (pids: number[]) =>
  pids.reduce((sum, pid) => {
    try {
      const f = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1]!.split(' ');
      return sum + Number(f[11]) + Number(f[12]);
    } catch {
      return sum;
    }
  }, 0);

async function sample(pid: number) {
  const pids = tree(pid);
  const before = cpuTicks(pids);
  await sleep(SAMPLE_MS);
  const cpu = (cpuTicks(pids) - before) / TICKS_PER_SECOND / (SAMPLE_MS / 1000);
  return { pssMb: pssKb(tree(pid)) / 1024, cpu };
}

const display = await startDisplay();
const dev = await startDevserver();
const shell = await startShell(display);
try {
  const page = await connectToApp(shell.debugPort);
  await page.evaluate(`(window.__ticks = 0, setInterval(() => window.__ticks++, 100), true)`);
  await sleep(SETTLE_MS);
  const shown = await sample(shell.child.pid!);
  await page.evaluate(`window.__PARLUNE_BRIDGE__.invoke('plugin:window|close')`);
  await sleep(SETTLE_MS);
  const ticksBefore = await page.evaluate<number>('window.__ticks');
  const hidden = await sample(shell.child.pid!);
  const ticked = (await page.evaluate<number>('window.__ticks')) - ticksBefore;
  page.close();
  const row = (name: string, s: { pssMb: number; cpu: number }) =>
    console.log(`${name}: ${s.pssMb.toFixed(0)} MB PSS, ${(s.cpu * 100).toFixed(1)} % of one core`);
  row('shown ', shown);
  row('hidden', hidden);
  console.log(`hidden / shown: memory ${(hidden.pssMb / shown.pssMb).toFixed(2)}, CPU ${(hidden.cpu / Math.max(shown.cpu, 1e-9)).toFixed(2)}; a 100 ms page timer ran ${ticked} times in ${SAMPLE_MS / 1000} s hidden`);
} finally {
  await shell.stop();
  await dev.stop();
  await display.stop();
}
