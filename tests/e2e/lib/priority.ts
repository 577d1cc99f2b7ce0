import { existsSync } from 'node:fs';
import { setPriority } from 'node:os';

// Run as root, Chromium (the browsers' and Qt WebEngine's) raises its encoder and compositor
// threads to nice -8 and its audio threads to real time, which a user's copy may not do. On two
// busy cores those threads then starved the tests and the room server for tens of seconds: peer
// connections failed for want of answered checks, and videos never showed.

const SETPRIV = '/usr/bin/setpriv';

/** The command that runs `cmd` without the right to raise thread priorities. */
export function withoutPriorityRaise(cmd: string, args: string[]): [string, string[]] {
  if (process.getuid?.() !== 0 || !existsSync(SETPRIV)) return [cmd, args];
  return [SETPRIV, ['--bounding-set=-sys_nice', '--', cmd, ...args]];
}

/**
 * A launcher script for a browser that starts in a session of its own, as Playwright starts them.
 * The kernel shares the cores between sessions before it looks at any thread's priority, so the
 * browser's session also yields to the tests' (and to other work) when the cores are contended,
 * unless `yieldToOthers` is false (a browser measured beside the desktop program, which does not).
 */
export function browserLauncherScript(cmd: string, yieldToOthers = true): string {
  const [program, args] = withoutPriorityRaise(cmd, []);
  const quoted = [program, ...args].map((a) => `'${a.replaceAll("'", "'\\''")}'`).join(' ');
  return `#!/bin/sh\n${yieldToOthers ? 'echo 5 > /proc/self/autogroup 2>/dev/null\n' : ''}exec ${quoted} "$@"\n`;
}

/**
 * Raises this process where it may: the room server it hosts stands in for a service on a machine
 * of its own, and must not wait behind the browsers for its turn to answer.
 */
export function raiseRoomServerPriority(): void {
  try {
    setPriority(-8);
  } catch {
    // Not allowed here: it runs as it is.
  }
}
