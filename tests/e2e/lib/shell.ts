import { readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { SHELL_BINARY } from './paths.ts';
import { withoutPriorityRaise } from './priority.ts';
import { startProcess, type Running } from './process.ts';
import type { Display } from './x11.ts';

export async function freePort(): Promise<number> {
  const srv = createServer();
  await new Promise<void>((ok) => srv.listen(0, '127.0.0.1', ok));
  const port = (srv.address() as { port: number }).port;
  await new Promise((ok) => srv.close(ok));
  return port;
}

export interface Shell extends Running {
  debugPort: number;
}

/** Starts the desktop program (or a test build of it) on a display with Qt's DevTools endpoint on a free loopback port. */
export async function startShell(
  display: Display,
  args: string[] = [],
  env: NodeJS.ProcessEnv = {},
  binary = SHELL_BINARY,
): Promise<Shell> {
  const debugPort = await freePort();
  const proc = await startProcess(...withoutPriorityRaise(binary, args), null, {
    env: { ...display.env, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${debugPort}`, ...env },
  });
  return { ...proc, debugPort };
}

/** Pids of running programs (the desktop program unless told) whose command line holds `marker`. */
export function shellsWith(marker: string, binary = SHELL_BINARY): number[] {
  const found = readdirSync('/proc')
    .filter((d) => /^\d+$/.test(d))
    .filter((pid) => {
      try {
        const argv = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
        return argv[0] === binary && argv.includes(marker);
      } catch {
        return false;
      }
    })
    .map(Number);
  // A child the program has forked but not yet turned into another program still shows the same
  // command line; on a busy machine that moment is long enough to be seen. It is no shell of its own.
  const parentOf = (pid: number) => {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    } catch {
      return 0;
    }
  };
  return found.filter((pid) => !found.includes(parentOf(pid)));
}
