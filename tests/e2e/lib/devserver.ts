import { resolve } from 'node:path';
import { DEV_PORT, REPO, ROOM_PING_TIMEOUT_S, WEB_DIST } from './paths.ts';
import { startProcess, type Running } from './process.ts';

export interface Devserver extends Running {
  api: string;
  web: string;
  /** Every request the service received since start or the last clearLog(). */
  log: () => Promise<Array<{ method: string; path: string; headers: Record<string, string>; body: string }>>;
  clearLog: () => Promise<void>;
}

export interface DevserverOptions {
  /** Screen shares at this capture size and frame rate (WIDTHxHEIGHT@FPS) in place of the service's. */
  shareSize?: string;
}

/**
 * Shares as small as a tile's picture needs. Four people sharing 1080p on two busy cores, each
 * encoding their own and decoding the others', left the sharers' pages without a turn for 20 to
 * 30 s at a time: they sent a frame every few seconds, and the room server ended their sessions.
 */
export const SMALL_SHARES = '640x360@5';

/** Runs the devserver on the port the web build was compiled against, serving the built interface too. */
export async function startDevserver(options: DevserverOptions = {}): Promise<Devserver> {
  // The room server stands in for a service on a machine of its own, yet here it shares the cores
  // with the browsers. At the default it waited seconds to answer an offer on two busy cores, and a
  // client gave up its 15 s connection setup. It gets a raise where the tests may give it (nice runs
  // it as it is otherwise).
  const proc = await startProcess(
    'nice',
    ['-n', '-8', process.execPath, '--import', 'tsx', 'src/main.ts', '--port', String(DEV_PORT), '--web', WEB_DIST, '--web-port', '0', '--room-ping-timeout', String(ROOM_PING_TIMEOUT_S), ...(options.shareSize ? ['--share-size', options.shareSize] : [])],
    /web interface on (http:\/\/\S+)/,
    { cwd: resolve(REPO, 'devserver') },
  ).catch((e: Error) => {
    throw new Error(`${e.message}\n(is \`make run\` holding port ${DEV_PORT}?)`);
  });
  const api = `http://127.0.0.1:${DEV_PORT}`;
  return {
    ...proc,
    async stop() {
      await proc.stop();
      // A connection the room server lost or a resume it refused explains most failures of a room test.
      const said = proc.output().match(/^room server: .*$/gm);
      if (said) console.log(said.join('\n'));
    },
    api,
    web: proc.match![1]!,
    log: async () => (await fetch(`${api}/__log`)).json(),
    clearLog: async () => {
      await fetch(`${api}/__log`, { method: 'DELETE' });
    },
  };
}
