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

type Json = Record<string, any>;

/** A JSON call to the test server with an optional session; the status and the parsed body ({} for none). */
export function jsonCaller(base: () => string) {
  return async (method: string, path: string, token?: string, body?: unknown): Promise<[number, Json]> => {
    const headers: Record<string, string> = { 'content-type': 'application/json' };
    if (token) headers.authorization = `Bearer ${token}`;
    const res = await fetch(base() + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
    return [res.status, (await res.json().catch(() => ({}))) as Json];
  };
}
