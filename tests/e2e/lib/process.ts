import { spawn, type ChildProcess, type SpawnOptions } from 'node:child_process';
import { PATIENCE_MS } from './patience.ts';

export interface Running {
  child: ChildProcess;
  output: () => string;
  stop: () => Promise<void>;
}

/** Starts a process and resolves once a line of its output matches `ready`. */
export function startProcess(
  cmd: string,
  args: string[],
  ready: RegExp | null,
  opts: SpawnOptions = {},
): Promise<Running & { match: RegExpMatchArray | null }> {
  const child = spawn(cmd, args, { stdio: ['ignore', 'pipe', 'pipe'], ...opts });
  let out = '';
  const stop = () =>
    new Promise<void>((done) => {
      if (child.exitCode !== null || child.signalCode !== null) return done();
      const kill = setTimeout(() => child.kill('SIGKILL'), 5000);
      child.once('exit', () => {
        clearTimeout(kill);
        done();
      });
      child.kill('SIGTERM');
    });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      void stop();
      reject(new Error(`${cmd} not ready after ${PATIENCE_MS} ms:\n${out}`));
    }, PATIENCE_MS);
    const onData = (chunk: Buffer) => {
      out += chunk.toString();
      const m = ready ? out.match(ready) : null;
      if (m) {
        clearTimeout(timer);
        resolve({ child, output: () => out, stop, match: m });
      }
    };
    child.stdout?.on('data', onData);
    child.stderr?.on('data', onData);
    child.once('error', (e) => {
      clearTimeout(timer);
      reject(e);
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`${cmd} exited with ${code} before it was ready:\n${out}`));
    });
    if (!ready) {
      clearTimeout(timer);
      resolve({ child, output: () => out, stop, match: null });
    }
  });
}

/** Resolves with the process's exit code once it has ended (null when a signal ended it). */
export const exitCodeOf = (child: ChildProcess) =>
  new Promise<number | null>((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve(child.exitCode);
    child.once('exit', (code) => resolve(code));
  });
