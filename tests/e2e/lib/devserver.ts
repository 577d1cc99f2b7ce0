import { resolve } from 'node:path';
import { DEV_PORT, REPO, WEB_DIST } from './paths.ts';
import { startProcess, type Running } from './process.ts';

export interface Devserver extends Running {
  api: string;
  web: string;
  /** Every request the service received since start or the last clearLog(). */
  log: () => Promise<Array<{ method: string; path: string; headers: Record<string, string>; body: string }>>;
  clearLog: () => Promise<void>;
}

/** Runs the devserver on the port the web build was compiled against, serving the built interface too. */
export async function startDevserver(): Promise<Devserver> {
  const proc = await startProcess(
    process.execPath,
    ['--import', 'tsx', 'src/main.ts', '--port', String(DEV_PORT), '--web', WEB_DIST, '--web-port', '0'],
    /web interface on (http:\/\/\S+)/,
    { cwd: resolve(REPO, 'devserver') },
  ).catch((e: Error) => {
    throw new Error(`${e.message}\n(is \`make run\` holding port ${DEV_PORT}?)`);
  });
  const api = `http://127.0.0.1:${DEV_PORT}`;
  return {
    ...proc,
    api,
    web: proc.match![1]!,
    log: async () => (await fetch(`${api}/__log`)).json(),
    clearLog: async () => {
      await fetch(`${api}/__log`, { method: 'DELETE' });
    },
  };
}
