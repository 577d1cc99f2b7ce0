// What room events cost a receiver's page as its chat log grows, in the desktop window and in
// Chromium in the same run: a guest of the built interface (joined by the code through the screens)
// in a room whose stored history holds 0, 500 or 2,000 lines receives, from peers that are the room
// controller's test page, chat lines at a typist's pace, people joining and leaving, and state
// packets. For each it prints the CPU per event of the receiver page's main thread (less what the
// same screen spends there idle over the same time), the engine's layout per event, the longest
// time the page did not get to run a short timer, and each as a ratio to the empty log; then the
// ratios of both engines side by side. The rest of each engine (audio, the connection, the
// compositor) is left out: it does not follow the log and its noise would drown the events' cost.
import { loadavg } from 'node:os';
import { createStaticServer } from '../devserver/src/staticFiles.ts';
import { peerOpens, storeHistory, type Opened, type PeerPage } from '../tests/e2e/lib/chatRoom.ts';
import { chromiumReceiver, newestHolds, windowReceiver, type Engine, type Receiver } from '../tests/e2e/lib/chatReceivers.ts';
import { listen } from '../tests/e2e/lib/listen.ts';
import { DEV_PORT, WEB_DIST } from '../tests/e2e/lib/paths.ts';
import { roomToken, startRoomHarness, type RoomHarness } from '../tests/e2e/lib/rooms.ts';
import { startDisplay } from '../tests/e2e/lib/x11.ts';

const LOGS = [0, 500, 2_000];
const ENGINES: Engine[] = ['window', 'chromium'];
/** Lines received per log, one every PACE_MS: a quick typist's pace, well inside what a sender may do. */
const LINES = Number(process.env.CHAT_FLOOD_LINES ?? 60);
const PACE_MS = 200;
/** Join and leave cycles of one visitor, and state packets of one member, per log. */
const CYCLES = Number(process.env.CHAT_FLOOD_CYCLES ?? 8);
const STATES = Number(process.env.CHAT_FLOOD_STATES ?? 100);
const STATE_PACE_MS = 50;
/** How long the idle screen is measured before the events, at least one run's length. */
const IDLE_MS = LINES * PACE_MS;
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const q = JSON.stringify;

type Kind = 'line' | 'join or leave' | 'state packet';
interface Row { engine: Engine; log: number; kind: Kind; cpuMs: number; layoutMs: number; stallMs: number; idleShare: number }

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
  return true;
})()`;
const STALL_READ = `(() => { const p = window.__stall; p.stop = true; return p.max; })()`;

const peopleShown = (n: number) => `new Promise((ok) => {
  const t = () => (document.querySelector('.room-head .badge.people')?.textContent ?? '').startsWith(${q(`${n} /`)}) ? ok(true) : setTimeout(t, 50);
  t();
})`;

const send = (peer: Opened['peer'], text: string) => peer.evaluate((t) => (window as unknown as PeerPage).room.call('sendChat', t), text);

/** Runs `events` on the receiver and gives what each cost it, less its idle screen. */
async function measure(r: Receiver, idleShare: number, count: number, events: () => Promise<void>): Promise<Omit<Row, 'engine' | 'log' | 'kind'>> {
  await r.evaluate(STALL_PROBE);
  const m0 = await r.metrics();
  const c0 = r.mainCpuMs();
  const t0 = performance.now();
  await events();
  const cpu = r.mainCpuMs() - c0;
  const wall = performance.now() - t0;
  const m1 = await r.metrics();
  return {
    cpuMs: (cpu - idleShare * wall) / count,
    layoutMs: ((m1.LayoutDuration! - m0.LayoutDuration!) * 1_000) / count,
    stallMs: await r.evaluate<number>(STALL_READ),
    idleShare,
  };
}

async function runLog(h: RoomHarness, engine: Engine, log: number, join: (code: string) => Promise<Receiver>): Promise<Row[]> {
  const opened = await peerOpens(h, 'Sender');
  await storeHistory(h, opened, Array.from({ length: log }, (_, i) => `earlier line ${i}: the quick brown fox jumps over the lazy dog`), 'Sender');
  const visitor = await h.page('visitor');
  const member = await h.page('member');
  const r = await join(opened.code);
  const rows: Row[] = [];
  try {
    await r.evaluate(`new Promise((ok) => { const t = () => document.querySelectorAll('.chat .log .msg').length >= ${log} ? ok(true) : setTimeout(t, 500); t(); })`);
    await r.evaluate(peopleShown(2));
    const c0 = r.mainCpuMs();
    const t0 = performance.now();
    await sleep(IDLE_MS);
    const idleShare = (r.mainCpuMs() - c0) / (performance.now() - t0);
    const row = (kind: Kind, m: Omit<Row, 'engine' | 'log' | 'kind'>) => rows.push({ engine, log, kind, ...m });

    row('line', await measure(r, idleShare, LINES, async () => {
      for (let i = 0; i < LINES; i++) {
        const next = performance.now() + PACE_MS;
        await send(opened.peer, `line ${i} of the flood`);
        await sleep(Math.max(0, next - performance.now()));
      }
      await r.evaluate(newestHolds(`line ${LINES - 1} of the flood`));
    }));

    row('join or leave', await measure(r, idleShare, 2 * CYCLES, async () => {
      for (let i = 0; i < CYCLES; i++) {
        const joined = await visitor.evaluate(([code, n]) => (window as unknown as PeerPage).room.join({ invite: code, name: n, micOn: false, noise: false }), [opened.code, `Visitor ${i}`] as const);
        if (!joined) throw new Error('the visitor could not join');
        await visitor.evaluate(() => (window as unknown as PeerPage).room.leave());
      }
      await r.evaluate(newestHolds(`Visitor ${CYCLES - 1}`));
      await r.evaluate(peopleShown(2));
    }));

    const token = await roomToken(opened.room, 'c-bench-member', { name: 'member' });
    await member.evaluate(([url, t, s]) => (window as unknown as { room: { intruder: { join(u: string, t: string, s: string): Promise<void> } } }).room.intruder.join(url!, t!, s!), [h.url, token, opened.secret] as const);
    await r.evaluate(peopleShown(3));
    row('state packet', await measure(r, idleShare, STATES, async () => {
      await member.evaluate(([n, pace]) => (async () => {
        const intruder = (window as unknown as { room: { intruder: { sendState(micOn: boolean, rtt: number): Promise<void> } } }).room.intruder;
        for (let i = 0; i < n!; i++) {
          await intruder.sendState(i % 2 === 0, 20 + (i % 7));
          await new Promise((ok) => setTimeout(ok, pace));
        }
      })(), [STATES, STATE_PACE_MS] as const);
      // The packets went on the same reliable channel before this line of the room's own sender.
      await send(opened.peer, 'the state packets were sent');
      await r.evaluate(newestHolds('the state packets were sent'));
    }));
  } finally {
    await r.dispose();
    for (const page of [opened.peer, visitor, member]) {
      await page.evaluate(() => (window as unknown as PeerPage).room.leave()).catch(() => {});
      await page.close();
    }
  }
  return rows;
}

const h = await startRoomHarness({ port: DEV_PORT, page: 'tests/e2e/browser/pages/roomController', ready: 'room' });
const display = await startDisplay();
const web = createStaticServer(WEB_DIST);
const load = loadavg()[0]!;
const rows: Row[] = [];
try {
  const webOrigin = `http://127.0.0.1:${await listen(web)}/`;
  const joins: Record<Engine, (code: string) => Promise<Receiver>> = {
    window: (code) => windowReceiver(display, code, 'Receiver'),
    chromium: (code) => chromiumReceiver(webOrigin, code, 'Receiver'),
  };
  for (const log of LOGS) for (const engine of ENGINES) rows.push(...(await runLog(h, engine, log, joins[engine])));
} finally {
  web.closeAllConnections();
  web.close();
  await h.stop();
  await display.stop();
}

const ratio = (a: number, b: number) => `${(a / b).toFixed(2)}x`;
const find = (engine: Engine, log: number, kind: Kind) => rows.find((r) => r.engine === engine && r.log === log && r.kind === kind)!;
console.log(`per log: ${LINES} lines one every ${PACE_MS} ms, ${CYCLES} join and leave cycles, ${STATES} state packets one every ${STATE_PACE_MS} ms; load average ${load.toFixed(1)} at the start`);
console.log("CPU: the receiver page's main thread per event, less its idle screen over the same time; layout: the engine's own; stall: the longest that thread was held");
for (const r of rows) {
  const base = find(r.engine, 0, r.kind);
  console.log(
    `${r.engine.padEnd(8)} log of ${String(r.log).padStart(5)} lines, per ${r.kind}: CPU ${r.cpuMs.toFixed(2)} ms, layout ${r.layoutMs.toFixed(2)} ms, ` +
    `longest stall ${r.stallMs.toFixed(0)} ms (idle screen ${(r.idleShare * 100).toFixed(1)} % of a core); to the empty log: CPU ${ratio(r.cpuMs, base.cpuMs)}, layout ${ratio(r.layoutMs, base.layoutMs)}`,
  );
}
for (const kind of ['line', 'join or leave', 'state packet'] as const) {
  for (const log of LOGS.slice(1)) {
    const side = ENGINES.map((e) => `${e} ${ratio(find(e, log, kind).cpuMs, find(e, 0, kind).cpuMs)}`).join(', ');
    console.log(`CPU per ${kind} at ${log} lines to the empty log: ${side}; window / Chromium at ${log} lines ${ratio(find('window', log, kind).cpuMs, find('chromium', log, kind).cpuMs)}`);
  }
}
