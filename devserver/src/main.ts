import { type Server } from 'node:http';
import { type AddressInfo } from 'node:net';
import { resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { shareAtSize, type ShareSettings } from './rooms/shareSize.ts';
import { DEFAULT_TIMING } from './rtc/roomServer.ts';
import type { SessionTiming } from './rtc/session.ts';
import { createDevServer } from './server.ts';
import { contentPolicy } from '../../web/contentPolicy.ts';
import { createStaticServer } from './staticFiles.ts';

const { values } = parseArgs({
  options: {
    port: { type: 'string', default: process.env.PARLUNE_DEV_PORT ?? '8787' },
    web: { type: 'string' },
    'web-port': { type: 'string', default: '8788' },
    // Seconds of silence after which the room server, and the client it tells, count the other as gone.
    'room-ping-timeout': { type: 'string' },
    // Screen shares at another capture size and frame rate than the service's, as WIDTHxHEIGHT@FPS.
    'share-size': { type: 'string' },
  },
});

function roomTiming(): SessionTiming | undefined {
  const given = values['room-ping-timeout'];
  if (given === undefined) return undefined;
  const pingTimeout = Number(given);
  if (!Number.isInteger(pingTimeout) || pingTimeout < 10) {
    console.error(`devserver: --room-ping-timeout wants whole seconds, 10 or more, not "${given}"`);
    process.exit(2);
  }
  return { ...DEFAULT_TIMING, pingTimeout };
}

function shareSettings(): ShareSettings | undefined {
  const given = values['share-size'];
  if (given === undefined) return undefined;
  const share = shareAtSize(given);
  if (typeof share === 'string') {
    console.error(`devserver: --share-size: ${share}`);
    process.exit(2);
  }
  return share;
}

function listen(server: Server, port: string): Promise<number> {
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(Number(port), '127.0.0.1', () => ok((server.address() as AddressInfo).port));
  });
}

const servers: Server[] = [];
const closers: Array<() => void> = [];
try {
  const api = createDevServer({ roomTiming: roomTiming(), share: shareSettings() });
  servers.push(api.server);
  closers.push(() => api.rtc.close());
  const apiPort = await listen(api.server, values.port);
  console.log(`devserver listening on http://127.0.0.1:${apiPort}`);
  if (values.web) {
    // The page's policy admits this service, as the built page's own copy of it does.
    const web = createStaticServer(resolve(values.web), { policy: contentPolicy([`http://127.0.0.1:${apiPort}`]) });
    servers.push(web);
    console.log(`web interface on http://127.0.0.1:${await listen(web, values['web-port'])}/`);
  }
} catch (e) {
  console.error(`devserver failed to start: ${e instanceof Error ? e.message : String(e)}`);
  process.exit(1);
}

function stop(): void {
  for (const close of closers) close();
  for (const s of servers) {
    s.closeAllConnections();
    s.close();
  }
}
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
