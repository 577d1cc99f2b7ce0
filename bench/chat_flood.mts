// What one peer's chat costs a receiver as its log grows: the built interface in Chromium (a guest
// who joined by the code) receives lines that a peer (the room controller's test page) sends at a
// steady pace, into a log of 0, 500 and 2,000 lines (the stored history the receiver loads on its
// join). For each log it prints the CPU per received line of the receiver page's main thread (less
// what the same screen spends there idle over the same time), the longest main-thread stall seen
// while the lines came in (and, from a trace, the longest task and the most CPU one task took: on
// a busy machine a stall is mostly the thread waiting for a core), and each as a ratio to the
// empty log. The rest of the receiver's browser
// (audio, the connection, the compositor) is left out: it does not follow the log and its noise
// would drown the lines' cost.
import { readdirSync, readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { createStaticServer } from '../devserver/src/staticFiles.ts';
import { guestJoins, peerOpens, storeHistory, type PeerPage } from '../tests/e2e/lib/chatRoom.ts';
import { WAIT } from '../tests/e2e/lib/journey.ts';
import { listen } from '../tests/e2e/lib/listen.ts';
import { DEV_PORT, WEB_DIST } from '../tests/e2e/lib/paths.ts';
import { startRoomHarness } from '../tests/e2e/lib/rooms.ts';
import { processTree } from './lib/procs.ts';

const LOGS = [0, 500, 2_000];
/** Lines received per log, one every PACE_MS: a quick typist's pace, well inside what a sender may do. */
const LINES = Number(process.env.CHAT_FLOOD_LINES ?? 60);
const PACE_MS = 200;
/** How long the idle screen is measured before each run, at least the run's own length. */
const IDLE_MS = LINES * PACE_MS;

/** Nanoseconds on the CPU of each thread of each process ("pid/tid" keys). */
function threadNs(pids: readonly number[]): Map<string, number> {
  const out = new Map<string, number>();
  for (const pid of pids) {
    let tids: string[];
    try {
      tids = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tids) {
      try {
        out.set(`${pid}/${tid}`, Number(readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0]));
      } catch {
        // gone meanwhile
      }
    }
  }
  return out;
}

const isRenderer = (pid: number) => {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer');
  } catch {
    return false;
  }
};

/** CPU of the main threads of a browser's renderers from one reading to the next. */
function cpuMeter(root: number) {
  const read = () => {
    let main = 0;
    for (const [key, ns] of threadNs(processTree(root))) {
      const [pid, tid] = key.split('/');
      if (pid === tid && isRenderer(Number(pid))) main += ns;
    }
    return { main, at: performance.now() };
  };
  let start = read();
  return {
    reset: () => void (start = read()),
    /** Milliseconds of CPU since the reset, and the wall time. */
    read: () => {
      const now = read();
      return { mainMs: (now.main - start.main) / 1e6, wallMs: now.at - start.at };
    },
  };
}

/** The Chromium children of this process. */
function chromiums(): Set<number> {
  const out = new Set<number>();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = readFileSync(`/proc/${d}/stat`, 'utf8');
      if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === process.pid && readFileSync(`/proc/${d}/cmdline`, 'utf8').includes('chromium')) out.add(Number(d));
    } catch {
      // gone meanwhile
    }
  }
  return out;
}

// The longest time the page's main thread did not get to run a short timer, from installation on.
const STALL_PROBE = `(() => {
  const probe = { max: 0, last: performance.now(), stop: false };
  const tick = () => {
    const now = performance.now();
    probe.max = Math.max(probe.max, now - probe.last - 10);
    probe.last = now;
    if (!probe.stop) setTimeout(tick, 10);
  };
  setTimeout(tick, 10);
  window.__stall = probe;
})()`;

type TraceEvent = { name: string; ph: string; pid: number; tid: number; dur?: number; tdur?: number; args?: { name?: string } };

/** The longest task of the renderers' main threads: its wall time and its time on the CPU. */
function longestTask(events: readonly TraceEvent[]): { wallMs: number; cpuMs: number } {
  const mains = new Set(events.filter((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain').map((e) => `${e.pid}/${e.tid}`));
  let wall = 0;
  let cpu = 0;
  for (const e of events) {
    if (e.name !== 'RunTask' || e.ph !== 'X' || !mains.has(`${e.pid}/${e.tid}`)) continue;
    wall = Math.max(wall, (e.dur ?? 0) / 1_000);
    cpu = Math.max(cpu, (e.tdur ?? 0) / 1_000);
  }
  return { wallMs: wall, cpuMs: cpu };
}

interface Run {
  log: number;
  /** The longest task while the lines came: its wall time, and the longest time one task spent on the CPU. */
  taskMs: number;
  taskCpuMs: number;
  mainMs: number;
  stallMs: number;
  idleShare: number;
  /** Of the main thread's tasks while the lines came, per line: script, style and layout (idle work in them too). */
  scriptMs: number;
  styleMs: number;
  layoutMs: number;
}

const h = await startRoomHarness({ port: DEV_PORT, page: 'tests/e2e/browser/pages/roomController', ready: 'room' });
const web = createStaticServer(WEB_DIST);
const webOrigin = `http://127.0.0.1:${await listen(web)}/`;
const load = loadavg()[0]!;
const runs: Run[] = [];
try {
  for (const log of LOGS) {
    const opened = await peerOpens(h, 'Sender');
    const sender = opened.peer;
    await storeHistory(h, opened, Array.from({ length: log }, (_, i) => `earlier line ${i}: the quick brown fox jumps over the lazy dog`), 'Sender');

    const before = chromiums();
    const { browser, page } = await guestJoins(webOrigin, opened.code, 'Receiver');
    const root = [...chromiums()].find((p) => !before.has(p));
    try {
      if (root === undefined) throw new Error('the receiver browser was not found');
      await page.waitForFunction((n) => document.querySelectorAll('.chat .log .msg').length >= n, log, { ...WAIT, polling: 500 });

      const cdp = await browser.newCDPSession(page);
      await cdp.send('Performance.enable');
      const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
      const meter = cpuMeter(root);
      await new Promise((r) => setTimeout(r, IDLE_MS));
      const idle = meter.read();

      await page.evaluate(STALL_PROBE);
      // The page's tasks, to tell a task's time on the CPU from the time the machine kept the thread waiting.
      const traced: TraceEvent[] = [];
      cdp.on('Tracing.dataCollected', (d) => traced.push(...(d.value as unknown as TraceEvent[])));
      const traceDone = new Promise((r) => cdp.once('Tracing.tracingComplete', r));
      await cdp.send('Tracing.start', { categories: 'disabled-by-default-devtools.timeline', transferMode: 'ReportEvents' });
      const startMetrics = await metrics();
      meter.reset();
      const last = `line ${LINES - 1} of the flood`;
      const sending = sender.evaluate(([n, pace]) => (async () => {
        const room = (window as unknown as PeerPage).room;
        for (let i = 0; i < n!; i++) {
          const next = performance.now() + pace!;
          await room.call('sendChat', `line ${i} of the flood`);
          await new Promise((r) => setTimeout(r, Math.max(0, next - performance.now())));
        }
      })(), [LINES, PACE_MS] as const);
      await page.waitForFunction((text) => Array.from(document.querySelectorAll('.chat .log .msg')).at(-1)?.textContent?.includes(text) ?? false, last, { timeout: 600_000, polling: 250 });
      await sending;
      const busy = meter.read();
      const bottom = await page.evaluate(() => {
        const log = document.querySelector('.chat .log')!;
        return Math.round(log.scrollHeight - log.scrollTop - log.clientHeight);
      });
      if (bottom > 2) console.log(`log of ${log}: the log ended ${bottom} px above its bottom`);
      const endMetrics = await metrics();
      await cdp.send('Tracing.end');
      await traceDone;
      const task = longestTask(traced);
      const spent = (name: string) => ((endMetrics[name]! - startMetrics[name]!) * 1_000) / LINES;
      const stallMs = await page.evaluate(() => {
        const probe = (window as unknown as { __stall: { max: number; stop: boolean } }).__stall;
        probe.stop = true;
        return probe.max;
      });
      // What the screen spends anyway over the run's time is not the lines' cost.
      const idleShare = idle.mainMs / idle.wallMs;
      runs.push({
        log, mainMs: (busy.mainMs - idleShare * busy.wallMs) / LINES, stallMs, idleShare, taskMs: task.wallMs, taskCpuMs: task.cpuMs,
        scriptMs: spent('ScriptDuration'), styleMs: spent('RecalcStyleDuration'), layoutMs: spent('LayoutDuration'),
      });
    } finally {
      await browser.dispose();
      await sender.evaluate(() => (window as unknown as PeerPage).room.leave()).catch(() => {});
      await sender.close();
    }
  }
} finally {
  web.closeAllConnections();
  web.close();
  await h.stop();
}

const base = runs[0]!;
const ratio = (a: number, b: number) => `${(a / b).toFixed(2)}x`;
console.log(`${LINES} lines received per log, one every ${PACE_MS} ms, from one peer; load average ${load.toFixed(1)} at the start`);
console.log('CPU: the receiver page\'s main thread per line, less its idle screen over the same time; stall: the longest that thread was held');
for (const r of runs) {
  console.log(
    `log of ${String(r.log).padStart(5)} lines: CPU per line ${r.mainMs.toFixed(2)} ms, longest stall ${r.stallMs.toFixed(0)} ms ` +
    `(longest task ${r.taskMs.toFixed(0)} ms; the most CPU one task took ${r.taskCpuMs.toFixed(1)} ms) ` +
    `(idle screen ${(r.idleShare * 100).toFixed(1)} % of a core; per line script ${r.scriptMs.toFixed(1)}, style ${r.styleMs.toFixed(1)}, layout ${r.layoutMs.toFixed(1)} ms); ` +
    `to the empty log: CPU ${ratio(r.mainMs, base.mainMs)}, stall ${ratio(r.stallMs, base.stallMs)}, task on the CPU ${ratio(r.taskCpuMs, base.taskCpuMs)}`,
  );
}
