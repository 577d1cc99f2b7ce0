import { once } from 'node:events';
import { type AddressInfo } from 'node:net';
import { resolve } from 'node:path';
import { build } from 'vite';
import { createStaticServer } from '../../../devserver/src/staticFiles.ts';
import { DEV_PORT, REPO } from './paths.ts';

export const HARNESS_DIST = resolve(REPO, 'build/harness');

export interface Harness {
  /** Address of the voice test page. */
  url: string;
  close: () => Promise<void>;
}

/** Builds the voice test page with the product's build settings and serves it on a loopback port. */
export async function startHarness(): Promise<Harness> {
  process.env.PARLUNE_API_ORIGIN ??= `http://127.0.0.1:${DEV_PORT}`;
  await build({ configFile: resolve(REPO, 'tests/e2e/harness/vite.config.ts') });
  const server = createStaticServer(HARNESS_DIST);
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}/voice.html`,
    close: async () => {
      server.closeAllConnections();
      server.close();
      await once(server, 'close');
    },
  };
}
