import { type Server } from 'node:http';
import { type AddressInfo } from 'node:net';
import { resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { createDevServer } from './server.ts';
import { createStaticServer } from './staticFiles.ts';

const { values } = parseArgs({
  options: {
    port: { type: 'string', default: process.env.PARLUNE_DEV_PORT ?? '8787' },
    web: { type: 'string' },
    'web-port': { type: 'string', default: '8788' },
  },
});

function listen(server: Server, port: string): Promise<number> {
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(Number(port), '127.0.0.1', () => ok((server.address() as AddressInfo).port));
  });
}

const servers: Server[] = [];
const closers: Array<() => void> = [];
try {
  const api = createDevServer();
  servers.push(api.server);
  closers.push(() => api.rtc.close());
  console.log(`devserver listening on http://127.0.0.1:${await listen(api.server, values.port)}`);
  if (values.web) {
    const web = createStaticServer(resolve(values.web));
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
