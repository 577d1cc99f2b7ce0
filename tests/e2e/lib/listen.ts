import type { Server } from 'node:http';
import type { AddressInfo } from 'node:net';

/** Listens on loopback at `port` (0: any free one); the port it got, or the listen error. */
export function listen(server: Server, port = 0): Promise<number> {
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => ok((server.address() as AddressInfo).port));
  });
}
