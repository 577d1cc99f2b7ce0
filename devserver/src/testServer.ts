import { type AddressInfo } from 'node:net';
import { afterAll, beforeAll } from 'vitest';
import { createDevServer, type DevServer } from './server.ts';

/** Runs a devserver on a free loopback port for the tests of one file; `base()` is its address. */
export function useTestServer(): { base: () => string; dev: () => DevServer } {
  let dev: DevServer;
  let base = '';
  beforeAll(async () => {
    dev = createDevServer();
    await new Promise<void>((ok) => dev.server.listen(0, '127.0.0.1', ok));
    base = `http://127.0.0.1:${(dev.server.address() as AddressInfo).port}`;
  });
  afterAll(() => {
    dev.server.closeAllConnections();
    dev.server.close();
  });
  return { base: () => base, dev: () => dev };
}
