import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { processTree } from '../../../bench/lib/procs.ts';
import { guestJoins } from './chatRoom.ts';
import { connectToApp, reloadWith } from './cdp.ts';
import { PATIENCE_MS } from './patience.ts';
import { startShell } from './shell.ts';
import { throwawayUser } from './throwawayUser.ts';
import { pressKey, shows, typeInto } from './windowScreen.ts';
import type { Display } from './x11.ts';

// A guest of the room chat in either engine, as a cost measure sees it: its page to ask, the CPU
// of its page's main thread, and the engine's own layout and style counts.

export type Engine = 'window' | 'chromium';

export interface Receiver {
  engine: Engine;
  /** Evaluates script in the page (a promise is awaited). */
  evaluate<T>(expression: string): Promise<T>;
  /** Milliseconds on the CPU of the main threads of the engine's renderer processes, so far. */
  mainCpuMs(): number;
  /** The engine's own counters (Performance.getMetrics): LayoutCount, LayoutDuration, RecalcStyleDuration… */
  metrics(): Promise<Record<string, number>>;
  dispose(): Promise<void>;
  /** The DevTools port of the window, when the receiver is the window. */
  debugPort?: number;
}

/** CPU of the main threads (the thread whose id is the process's) of the renderers under `root`. */
export function rendererMainMs(root: number): number {
  let ns = 0;
  for (const pid of processTree(root)) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      ns += Number(readFileSync(`/proc/${pid}/task/${pid}/schedstat`, 'utf8').split(' ')[0]);
    } catch {
      // gone meanwhile
    }
  }
  return ns / 1e6;
}

/** The Chromium processes that are direct children of this one. */
function chromiumChildren(): Set<number> {
  return new Set(processTree(process.pid).filter((pid) => {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === process.pid && readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('chromium');
    } catch {
      return false;
    }
  }));
}

/** Script that waits in the page, without walking the log, until its newest line holds `text`. */
export const newestHolds = (text: string) => `new Promise((ok) => {
  const t = () => (document.querySelector('.chat .log-lines')?.lastElementChild?.lastElementChild?.textContent ?? '').includes(${JSON.stringify(text)}) ? ok(true) : setTimeout(t, 50);
  t();
})`;

const toMetrics = (r: unknown) => Object.fromEntries((r as { metrics: Array<{ name: string; value: number }> }).metrics.map((m) => [m.name, m.value]));

/** A guest in a Chromium of its own, joined by the code through the screens. */
export async function chromiumReceiver(web: string, code: string, name: string): Promise<Receiver> {
  const before = chromiumChildren();
  const { browser, page } = await guestJoins(web, code, name);
  const root = [...chromiumChildren()].find((p) => !before.has(p));
  if (root === undefined) {
    await browser.dispose();
    throw new Error('the receiver browser was not found');
  }
  const cdp = await browser.newCDPSession(page);
  await cdp.send('Performance.enable');
  return {
    engine: 'chromium',
    evaluate: (expression) => page.evaluate(expression),
    mainCpuMs: () => rendererMainMs(root),
    metrics: async () => toMetrics(await cdp.send('Performance.getMetrics')),
    dispose: () => browser.dispose(),
  };
}

/** A guest in the desktop window (a user of its own), joined by the code through the screens. */
export async function windowReceiver(display: Display, code: string, name: string): Promise<Receiver> {
  const user = throwawayUser('parlune-chat-receiver-');
  // A session folder of its own: two receivers are two people, not a second start of one program.
  const runtime = join(user.root, 'run');
  mkdirSync(runtime, { mode: 0o700 });
  const shell = await startShell(display, [], { ...user.env, XDG_RUNTIME_DIR: runtime, LANG: 'en_US.UTF-8', LANGUAGE: 'en' });
  const dispose = async () => {
    await shell.stop();
    user.remove();
  };
  try {
    const win = await connectToApp(shell.debugPort);
    const q = JSON.stringify;
    // Once the interface is up: its first screen stores who sits there, which would undo ours.
    await shows(win, `!!document.querySelector('.shell[data-view="welcome"]')`, 'the welcome screen');
    await reloadWith(win, { 'tw.lang': q('en'), 'tw.guest': 'true', 'tw.guestName': q(name) });
    await shows(win, `!!document.querySelector('.shell[data-view="home"]')`, 'the home screen');
    await typeInto(win, '.home-cards input.code', code);
    await pressKey(win, 'Enter');
    await shows(win, `!!document.querySelector('.shell[data-view="room"] .invite-code')`, 'the room', PATIENCE_MS);
    await win.send('Performance.enable');
    return {
      engine: 'window',
      debugPort: shell.debugPort,
      evaluate: (expression) => win.evaluate(expression),
      mainCpuMs: () => rendererMainMs(shell.child.pid!),
      metrics: async () => toMetrics(await win.send('Performance.getMetrics')),
      dispose: async () => {
        win.close();
        await dispose();
      },
    };
  } catch (e) {
    await dispose();
    throw e;
  }
}
