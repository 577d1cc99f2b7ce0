// A full room in the desktop window beside a Chromium peer (a window on the same display, at the
// same priority) in the same room: both run the built interface, guests in an encrypted room,
// every microphone speaking (a recorded programme of speech and pauses). The CPU of both process trees is sampled over the same 30 s, once with two people
// and once with six (four more in another Chromium), by process kind and by thread. The window's
// page counts what React renders meanwhile, so the member list's cost per level change shows.
// Before the room, the same run takes the start figures: first paint, memory shown, script sizes.
import { chmodSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium, type Page } from 'playwright-core';
import { en } from '../web/src/i18n/en.ts';
import { launchBrowser } from '../tests/e2e/lib/browser.ts';
import { connectToApp, evaluateAcrossNavigation, reloadWith, type PageSession } from '../tests/e2e/lib/cdp.ts';
import { startDevserver } from '../tests/e2e/lib/devserver.ts';
import { fakeMicrophone } from '../tests/e2e/lib/fakeMicrophone.ts';
import { AUDIBLE, remotePeaks } from '../tests/e2e/lib/hearing.ts';
import { WEB_DIST } from '../tests/e2e/lib/paths.ts';
import { browserLauncherScript } from '../tests/e2e/lib/priority.ts';
import { startShell } from '../tests/e2e/lib/shell.ts';
import { throwawayUser } from '../tests/e2e/lib/throwawayUser.ts';
import { pressKey, shows, typeInto } from '../tests/e2e/lib/windowScreen.ts';
import { startDisplay } from '../tests/e2e/lib/x11.ts';
import { memoryOf, processTree, treeCpuOver, type Memory, type TreeCpu } from './lib/procs.ts';
import { RENDER_COUNTER, type RenderCounts } from './lib/renderCount.ts';

const SAMPLE_MS = 30_000;
/** After everyone hears everyone: the joins' own work (key exchange, first statistics) is over. */
const SETTLE_MS = 5_000;
const WAIT_MS = 180_000;
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const q = JSON.stringify;

const FIRST_PAINT = `new Promise((resolve) => {
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) if (e.name === 'first-contentful-paint') resolve([performance.timeOrigin + e.startTime, e.startTime]);
  }).observe({ type: 'paint', buffered: true });
})`;

/** A guest of the interface who speaks English, by local storage the interface reads at start. */
const guestStorage = (name: string): Record<string, string> => ({ 'tw.lang': q('en'), 'tw.guest': 'true', 'tw.guestName': q(name) });

/** The Chromium processes that are direct children of this one. */
function chromiumChildren(): number[] {
  return readdirSync('/proc').filter((d) => /^\d+$/.test(d)).map(Number).filter((p) => {
    try {
      const stat = readFileSync(`/proc/${p}/stat`, 'utf8');
      return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === process.pid &&
        readFileSync(`/proc/${p}/cmdline`, 'utf8').includes('chromium');
    } catch {
      return false;
    }
  });
}

async function until<T>(what: string, read: () => Promise<T>, check: (v: T) => boolean): Promise<T> {
  let last: T | undefined;
  for (const end = Date.now() + WAIT_MS; Date.now() < end; await sleep(200)) {
    last = await read().catch(() => undefined);
    if (last !== undefined && check(last)) return last;
  }
  throw new Error(`${what}: still ${q(last)} after ${WAIT_MS} ms`);
}

/** Everyone else in the room is heard: `n` remote audio elements, each loud at some point over 5 s. */
const hearsAll = (n: number) => (peaks: number[]) => peaks.length === n && peaks.every((p) => p > AUDIBLE);
const peopleBadge = `document.querySelector('.room-head .badge.people')?.textContent ?? ''`;

async function guestOnHome(page: Page, web: string, name: string): Promise<void> {
  await page.goto(web, { timeout: WAIT_MS });
  // Once the interface is up: its first screen stores who sits there, which would undo ours.
  await page.locator('.shell[data-view="welcome"]').waitFor({ timeout: WAIT_MS });
  await page.evaluate((stored) => Object.entries(stored).forEach(([k, v]) => localStorage.setItem(k, v)), guestStorage(name));
  await page.reload({ timeout: WAIT_MS });
  await page.locator('.shell[data-view="home"]').waitFor({ timeout: WAIT_MS });
}

async function joinInChromium(page: Page, code: string): Promise<void> {
  await page.getByPlaceholder(en.codePlaceholder).fill(code);
  await page.locator('form.action-card button[type="submit"]', { hasText: en.joinChannel }).click();
  await page.locator('.shell[data-view="room"] .invite-code').waitFor({ timeout: WAIT_MS });
}

const display = await startDisplay();
const dev = await startDevserver();
const user = throwawayUser('parlune-bench-room-');
const mic = fakeMicrophone(user.root);
const load = loadavg()[0]!;
const cleanups: Array<() => Promise<unknown> | unknown> = [];

// With ROOM_CPU_PROFILE set, the DevTools profiler then records both pages over 10 s more, and the
// functions that took the most of it are printed.
const PROFILE = Boolean(process.env.ROOM_CPU_PROFILE);
const PROFILE_MS = 10_000;
type ProfileNode = { id: number; callFrame: { functionName: string; url: string; lineNumber: number; columnNumber: number }; hitCount?: number };
type Hot = { total: number; top: Array<[string, number]> };
async function jsProfile(send: (method: string, params?: object) => Promise<unknown>): Promise<Hot> {
  await send('Profiler.enable');
  await send('Profiler.setSamplingInterval', { interval: 200 });
  await send('Profiler.start');
  await sleep(PROFILE_MS);
  const { profile } = (await send('Profiler.stop')) as { profile: { nodes: ProfileNode[] } };
  await send('Profiler.disable');
  const self = new Map<string, number>();
  let total = 0;
  for (const n of profile.nodes) {
    const hits = n.hitCount ?? 0;
    total += hits;
    const file = n.callFrame.url.split('/').pop() ?? '';
    const key = `${n.callFrame.functionName || '(anonymous)'} ${file}${file ? `:${n.callFrame.lineNumber + 1}:${n.callFrame.columnNumber + 1}` : ''}`;
    self.set(key, (self.get(key) ?? 0) + hits);
  }
  return { total, top: [...self].sort((a, b) => b[1] - a[1]).slice(0, 25) };
}
const profiles: Array<[number, Hot, Hot]> = [];

type Sample = { people: number; window: TreeCpu; peer: TreeCpu; renders: RenderCounts; peerRenders: RenderCounts };
const samples: Sample[] = [];
let start: { windowPaintMs: number; windowPageMs: number; peerPageMs: number; window: Memory; peer: Memory };

try {
  // The window, shown, at its first screen: start to first paint, then its memory once settled.
  const t0 = Date.now();
  const shell = await startShell(display, [], {
    ...user.env,
    LANG: 'en_US.UTF-8',
    LANGUAGE: 'en',
    QTWEBENGINE_CHROMIUM_FLAGS: `--use-fake-device-for-media-stream --use-fake-ui-for-media-stream ${mic}`,
  });
  cleanups.push(() => shell.stop());
  const win: PageSession = await connectToApp(shell.debugPort);
  cleanups.push(() => win.close());
  const [painted, windowPageMs] = await evaluateAcrossNavigation<[number, number]>(win, FIRST_PAINT);

  // The Chromium peer, on the same first screen.
  // A shown window on the same display, at the window's priority: like for like.
  const peerContext = await launchBrowser([mic], [], 'en-US', display);
  cleanups.push(() => peerContext.dispose());
  const [peerPid] = chromiumChildren();
  if (peerPid === undefined) throw new Error('no Chromium child found');
  await peerContext.addInitScript(RENDER_COUNTER);
  const peer = await peerContext.newPage();
  await peer.setViewportSize({ width: 1440, height: 900 });
  await peer.goto(dev.web, { timeout: WAIT_MS });
  await peer.locator('.shell[data-view="welcome"]').waitFor({ timeout: WAIT_MS });
  const [, peerPageMs] = await peer.evaluate<[number, number]>(FIRST_PAINT);
  await sleep(SETTLE_MS);
  start = { windowPaintMs: painted - t0, windowPageMs, peerPageMs, window: memoryOf(processTree(shell.child.pid!)), peer: memoryOf(processTree(peerPid)) };

  // Both become guests; the peer opens the room, the window joins it by its code through the screens.
  await win.send('Page.enable');
  await win.send('Page.addScriptToEvaluateOnNewDocument', { source: RENDER_COUNTER });
  await reloadWith(win, guestStorage('Window'));
  await shows(win, `!!document.querySelector('.shell[data-view="home"]')`, 'the home screen', WAIT_MS);
  await peer.evaluate((stored) => Object.entries(stored).forEach(([k, v]) => localStorage.setItem(k, v)), guestStorage('Peer'));
  await peer.reload({ timeout: WAIT_MS });
  await peer.getByPlaceholder(en.roomNamePlaceholder).fill('Bench');
  await peer.locator('form.action-card button[type="submit"]', { hasText: en.openRoom }).click();
  await peer.locator('.shell[data-view="room"] .invite-code').waitFor({ timeout: WAIT_MS });
  const code = (await peer.locator('.invite-code').innerText()).trim();
  await typeInto(win, '.home-cards input.code', code);
  await pressKey(win, 'Enter');

  // The others, each in a context of its own (own storage, own client id) of one more Chromium.
  const profile = mkdtempSync(join(tmpdir(), 'parlune-bench-others-'));
  cleanups.push(() => rmSync(profile, { recursive: true, force: true }));
  const launcher = join(profile, 'chromium');
  writeFileSync(launcher, browserLauncherScript(process.env.CHROMIUM_PATH ?? '/usr/bin/chromium'));
  chmodSync(launcher, 0o755);
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream', '--autoplay-policy=no-user-gesture-required', mic];
  let others: Awaited<ReturnType<typeof chromium.launch>> | null = null;

  const windowPeaks = () => win.evaluate<number[]>(remotePeaks(5000), { userGesture: true });
  const peerPeaks = () => peer.evaluate<number[]>(remotePeaks(5000));
  for (const people of [2, 6]) {
    if (people === 6) {
      others = await chromium.launch({ executablePath: launcher, headless: true, args: process.getuid?.() === 0 ? [...args, '--no-sandbox'] : args, timeout: WAIT_MS });
      cleanups.push(() => others?.close());
      for (let i = 1; i <= 4; i++) {
        const page = await (await others.newContext({ locale: 'en-US' })).newPage();
        await guestOnHome(page, dev.web, `Other ${i}`);
        await joinInChromium(page, code);
      }
    }
    const badge = `${people} / 6`;
    await until(`the window shows ${badge}`, () => win.evaluate<string>(peopleBadge), (t) => t.startsWith(badge));
    await until(`the peer shows ${badge}`, () => peer.evaluate<string>(peopleBadge), (t) => t.startsWith(badge));
    await until('the window hears everyone', windowPeaks, hearsAll(people - 1));
    await until('the peer hears everyone', peerPeaks, hearsAll(people - 1));
    await sleep(SETTLE_MS);
    await win.evaluate('window.__resetRenders()');
    await peer.evaluate('window.__resetRenders()');
    // On stderr, so a profiler can be pointed at the window's processes for the same interval.
    console.error(`room_cpu: sampling ${people} people for ${SAMPLE_MS / 1000} s, window pid ${shell.child.pid}, peer pid ${peerPid}`);
    const [w, p] = await Promise.all([treeCpuOver(shell.child.pid!, SAMPLE_MS), treeCpuOver(peerPid, SAMPLE_MS)]);
    samples.push({ people, window: w, peer: p, renders: await win.evaluate<RenderCounts>('window.__renders'), peerRenders: await peer.evaluate<RenderCounts>('window.__renders') });
    if (PROFILE) {
      const peerCdp = await peer.context().newCDPSession(peer);
      const [wp, pp] = await Promise.all([jsProfile((m, a) => win.send(m, a)), jsProfile((m, a) => peerCdp.send(m as 'Profiler.enable', a))]);
      profiles.push([people, wp, pp]);
    }
  }
} finally {
  for (const c of cleanups.reverse()) await Promise.resolve(c()).catch(() => undefined);
  await dev.stop();
  await display.stop();
  user.remove();
}

const pct = (cores: number) => `${(cores * 100).toFixed(1)} %`;
const kinds = (t: TreeCpu) => t.kinds.map(([k, v]) => `${k} ${pct(v)}`).join(', ');
const busiest = (t: TreeCpu) => t.threads.slice(0, 8).map(([k, v]) => `${k} ${pct(v)}`).join(', ');
const script = /<script[^>]+src="\/?([^"]+\.js)"/.exec(readFileSync(join(WEB_DIST, 'index.html'), 'utf8'))?.[1];
const bytes = (file: string) => statSync(join(WEB_DIST, file)).size;
const roomChunk = readdirSync(join(WEB_DIST, 'assets')).find((f) => /^roomChunk-.*\.js$/.test(f));
/** The entry and the chunks it loads itself (statically or at once by import()), without the room chunk. */
function mainScript(entry: string): string {
  const text = readFileSync(join(WEB_DIST, entry), 'utf8');
  const chunks = [...new Set([...text.matchAll(/(?:from|import)\s*\(?\s*[`"']\.\/([\w.-]+\.js)[`"']/g)].map((m) => m[1]!))]
    .filter((f) => f !== roomChunk && f !== entry.split('/').pop());
  const sizes = [bytes(entry), ...chunks.map((f) => bytes(`assets/${f}`))];
  const total = sizes.reduce((a, b) => a + b, 0);
  return chunks.length ? `${total} bytes (entry ${sizes[0]} + ${chunks.map((f, i) => `${f.replace(/-[\w]+\.js$/, '')} ${sizes[i + 1]}`).join(' + ')})` : `${total} bytes`;
}

console.log(`${SAMPLE_MS / 1000} s per row, both trees sampled over the same interval; load average ${load.toFixed(1)} at the start (${cpus().length} cores)`);
console.log(`start: first paint after navigation, window ${start!.windowPageMs.toFixed(0)} ms, Chromium peer ${start!.peerPageMs.toFixed(0)} ms ` +
  `(${(start!.windowPageMs / start!.peerPageMs).toFixed(2)}x; the window ${start!.windowPaintMs.toFixed(0)} ms from its start, bench/shell_start times both from their start); shown, distinct pages window ${start!.window.distinctMiB.toFixed(0)} MiB, ` +
  `Chromium peer ${start!.peer.distinctMiB.toFixed(0)} MiB (${(start!.window.distinctMiB / start!.peer.distinctMiB).toFixed(2)}x); ` +
  `start scripts ${script ? mainScript(script) : 'not found'}, room chunk ${roomChunk ? `${bytes(`assets/${roomChunk}`)} bytes` : 'not found'}`);
for (const s of samples) {
  console.log(`${s.people} people: window ${pct(s.window.cores)} (${kinds(s.window)})`);
  console.log(`${' '.repeat(String(s.people).length)}          Chromium peer ${pct(s.peer.cores)} (${kinds(s.peer)})`);
  // Only the renderers do the same work in both: the window's engine draws and networks in its
  // browser process, Chromium in processes of their own.
  const renderers = (t: TreeCpu) => t.kinds.find(([k]) => k === 'renderer')?.[1] ?? 0;
  console.log(`  CPU window / Chromium peer, ${s.people} people: ${(s.window.cores / s.peer.cores).toFixed(2)}x (renderers ${(renderers(s.window) / renderers(s.peer)).toFixed(2)}x)`);
  console.log(`  busiest threads, window: ${busiest(s.window)}`);
  console.log(`  busiest threads, peer:   ${busiest(s.peer)}`);
}
for (const s of samples) {
  for (const [who, r] of [['window', s.renders], ['Chromium peer', s.peerRenders]] as const) {
    const per = (n: number) => (r.rowCommits ? (n / r.rowCommits).toFixed(2) : '-');
    console.log(`${s.people} people, ${who}: ${r.commits} commits in ${SAMPLE_MS / 1000} s, ${(r.components / Math.max(1, r.commits)).toFixed(1)} components rendered per commit; ` +
      `${r.rowCommits} commits changed rows: member rows rendered per such commit ${per(r.rowsRendered)} for ${per(r.rowsChanged)} changed; ` +
      `statistics rows ${per(r.statRowsRendered)} for ${per(r.statRowsChanged)} changed`);
  }
}
for (const [people, w, p] of profiles) {
  for (const [who, hot] of [['window', w], ['Chromium peer', p]] as const) {
    console.log(`${people} people, ${who}: self time of the page's own thread over ${PROFILE_MS / 1000} s, by function (share of samples, idle included)`);
    for (const [fn, hits] of hot.top) console.log(`  ${((hits / hot.total) * 100).toFixed(1).padStart(5)} %  ${fn}`);
  }
}
