// CPU and memory of the desktop window and of a Chromium peer in the same encrypted room over the
// same 30 s: both microphones on, then with the peer sharing its screen (the window draws the
// video tile). The window runs the room controller's test page in the program variant that embeds
// it, once with the software scene graph (the default) and once with PARLUNE_GPU=1. Both sides
// keep their DevTools session attached and idle while sampled.
import { readFileSync, readdirSync } from 'node:fs';
import { loadavg } from 'node:os';
import { connectToApp } from '../tests/e2e/lib/cdp.ts';
import type { ControllerPage } from '../tests/e2e/lib/controllerPage.ts';
import { DEV_PORT, ROOM_PAGE, ROOM_SHELL } from '../tests/e2e/lib/paths.ts';
import { startRoomHarness, until, type Evaluates } from '../tests/e2e/lib/rooms.ts';
import { startShell } from '../tests/e2e/lib/shell.ts';
import { startDisplay } from '../tests/e2e/lib/x11.ts';
import { cpuOver, memoryOf, processTree, type Memory } from './lib/procs.ts';

const SAMPLE_MS = 30_000;

/** The Chromium this process started (playwright spawns it as a direct child). */
function chromiumPid(): number {
  const pid = readdirSync('/proc').filter((d) => /^\d+$/.test(d)).map(Number).find((p) => {
    try {
      const stat = readFileSync(`/proc/${p}/stat`, 'utf8');
      return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === process.pid &&
        readFileSync(`/proc/${p}/cmdline`, 'utf8').split('\0')[0]!.includes('chromium');
    } catch {
      return false;
    }
  });
  if (pid === undefined) throw new Error('no Chromium child found');
  return pid;
}

type Side = { cores: number; memory: Memory };
async function sampleBoth(window: number, chromium: number): Promise<[Side, Side]> {
  const [w, c] = await Promise.all([cpuOver(window, SAMPLE_MS), cpuOver(chromium, SAMPLE_MS)]);
  return [{ cores: w.cores, memory: memoryOf(processTree(window)) }, { cores: c.cores, memory: memoryOf(processTree(chromium)) }];
}

const display = await startDisplay();
const h = await startRoomHarness({ port: DEV_PORT, built: ROOM_PAGE, ready: 'room' });
const load = loadavg()[0]!;
const rows: string[] = [];
try {
  for (const [mode, env] of [['software scene graph', {}], ['PARLUNE_GPU=1       ', { PARLUNE_GPU: '1' }]] as const) {
    const shell = await startShell(display, [], {
      QTWEBENGINE_CHROMIUM_FLAGS: '--use-fake-device-for-media-stream --use-fake-ui-for-media-stream',
      ...env,
    }, ROOM_SHELL);
    const session = await connectToApp(shell.debugPort);
    const page = await h.page('chromium');
    try {
      // A join is a click in the app, and the webview plays media only after one.
      const desk: Evaluates = { evaluate: (e) => session.evaluate(e, { userGesture: true }) };
      const peer: Evaluates = { evaluate: (e) => page.evaluate(e) };
      await until(desk, () => 'room' in window, Boolean, 'the window loaded the room page');
      type Join = Awaited<ReturnType<ControllerPage['join']>>;
      const joined = await peer.evaluate<Join>(`window.room.join(${JSON.stringify({ title: 'Bench', name: 'chromium', micOn: true, noise: false })})`);
      if (!joined) throw new Error('chromium did not join');
      const invite = `${joined.invite.room}-${joined.invite.secret}`;
      if (!(await desk.evaluate<Join>(`window.room.join(${JSON.stringify({ invite, title: 'Bench', name: 'window', micOn: true, noise: false })})`))) {
        throw new Error('the window did not join');
      }
      const hearing = (p: boolean[]) => p.length === 1 && p.every(Boolean);
      await until(desk, () => window.room.audio(), hearing, 'the window plays the peer');
      await until(peer, () => window.room.audio(), hearing, 'the peer plays the window');
      const voice = await sampleBoth(shell.child.pid!, chromiumPid());
      await peer.evaluate('window.room.toggleShare()');
      const frame = await desk.evaluate<{ width: number } | null>('window.room.shareFrame(30000)');
      if (!frame) throw new Error('the window never drew the shared screen');
      const share = await sampleBoth(shell.child.pid!, chromiumPid());
      for (const [what, [w, c]] of [['voice', voice], ['share', share]] as const) {
        rows.push(`${mode}, ${what}: window ${(w.cores * 100).toFixed(1)} % CPU, ${w.memory.distinctMiB.toFixed(0)} MiB distinct; ` +
          `chromium peer ${(c.cores * 100).toFixed(1)} % CPU, ${c.memory.distinctMiB.toFixed(0)} MiB distinct; CPU window / peer ${(w.cores / c.cores).toFixed(2)}`);
      }
      await peer.evaluate('window.room.leave()');
      await desk.evaluate('window.room.leave()');
    } finally {
      session.close();
      await page.close();
      await shell.stop();
    }
  }
} finally {
  await h.stop();
  await display.stop();
}
console.log(`${SAMPLE_MS / 1000} s per row, both sides sampled over the same interval; load average ${load.toFixed(1)} at the start`);
for (const r of rows) console.log(r);
