import { type AddressInfo } from 'node:net';
import { afterAll, beforeAll } from 'vitest';
import { createDevServer, type DevServer } from './server.ts';

/** A fresh devserver on a free loopback port for the tests of one file; `base` is set once it listens. */
export function serveForTests(): { base: string } {
  let dev: DevServer | undefined;
  const handle = { base: '' };
  beforeAll(async () => {
    dev = createDevServer();
    await new Promise<void>((ok) => dev!.server.listen(0, '127.0.0.1', ok));
    handle.base = `http://127.0.0.1:${(dev.server.address() as AddressInfo).port}`;
  });
  afterAll(() => {
    dev?.server.closeAllConnections();
    dev?.server.close();
  });
  return handle;
}
