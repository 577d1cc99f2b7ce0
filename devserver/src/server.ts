import { type AddressInfo } from 'node:net';
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AccountStore } from './accounts/accountStore.ts';
import { registerAccountRoutes } from './accounts/index.ts';
import { registerFriendRoutes, type FriendGraph } from './friends/index.ts';
import { corsHeaders } from './cors.ts';
import { registerDmRoutes } from './dm/index.ts';
import { registerReports } from './reports.ts';
import { RequestLog } from './requestLog.ts';
import { linkRoomsToRoomServer } from './roomLink.ts';
import { matchRoute } from './routeMatch.ts';
import { registerRoomRoutes } from './rooms/index.ts';
import type { RoomStore } from './rooms/roomStore.ts';
import { registerRoomServer, type RoomServer } from './rtc/roomServer.ts';
import type { SessionTiming } from './rtc/session.ts';
import { registerSfx } from './sfx.ts';
import { registerUpdates } from './updates.ts';

// Room chat files go up to 25 MiB plus their sealed frame.
export const MAX_BODY_BYTES = 32 * 1024 * 1024;

export interface Request {
  method: string;
  path: string;
  query: URLSearchParams;
  /** The ":name" segments of the route key. */
  params: Record<string, string>;
  headers: IncomingMessage['headers'];
  body: Buffer;
}

export interface Reply {
  status: number;
  json?: unknown;
  raw?: { type: string; data: Buffer };
  /** With `raw`: announce all of it, send only this many bytes, then drop the connection. */
  cutAfter?: number;
  /** With `raw`: send this many bytes, then the rest once `until` has settled. */
  holdAt?: { bytes: number; until: Promise<void> };
}

export type Handler = (req: Request) => Reply | Promise<Reply>;

/** Routes keyed "METHOD /path"; a segment ":name" matches any one segment. */
export type Routes = Map<string, Handler>;

export interface DevServer {
  server: Server;
  log: RequestLog;
  routes: Routes;
  /** Accounts, their sessions and the codes they were sent. */
  accounts: AccountStore;
  /** Rooms, their members and stored chat, shared with the room server. */
  rooms: RoomStore;
  /** The room server on this HTTP server; its admin interface is for the API side. */
  rtc: RoomServer;
  /** Who is friends with whom, for the areas that serve only friends. */
  friends: FriendGraph;
}

export interface DevServerOptions {
  /** Ping interval and timeout the room server gives its clients, in seconds. */
  roomTiming?: SessionTiming;
}

function readBody(req: IncomingMessage): Promise<Buffer | null> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    req.on('data', (chunk: Buffer) => {
      size += chunk.length;
      if (size > MAX_BODY_BYTES) {
        resolve(null);
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

function send(res: ServerResponse, reply: Reply, extra: Record<string, string>): void {
  if (reply.raw) {
    const { type, data } = reply.raw;
    res.writeHead(reply.status, { ...extra, 'content-type': type, 'content-length': String(data.length) });
    if (reply.holdAt) {
      const { bytes, until } = reply.holdAt;
      res.write(data.subarray(0, bytes));
      void until.then(() => res.end(data.subarray(bytes)));
    } else if (reply.cutAfter === undefined) res.end(data);
    else res.write(data.subarray(0, reply.cutAfter), () => res.destroy());
    return;
  }
  const body = reply.json === undefined ? '' : JSON.stringify(reply.json);
  res.writeHead(reply.status, { ...extra, 'content-type': 'application/json' });
  res.end(body);
}

function flatHeaders(h: IncomingMessage['headers']): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [k, v] of Object.entries(h)) if (v !== undefined) out[k] = Array.isArray(v) ? v.join(', ') : v;
  return out;
}

export function createDevServer(options: DevServerOptions = {}): DevServer {
  const log = new RequestLog();
  const routes: Routes = new Map();

  routes.set('GET /health', () => ({ status: 200, json: { ok: true } }));
  // Each area of the service registers its routes here, one call per area module.
  const origin = () => `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  registerReports(routes);
  const accounts = registerAccountRoutes(routes, origin);
  const rooms = registerRoomRoutes(routes, origin, accounts);
  const friends = registerFriendRoutes(routes, accounts.store, origin);
  registerDmRoutes(routes, { accounts: accounts.store, friends, origin });
  registerSfx(routes);
  registerUpdates(routes);
  // Test hooks: read and clear what the service received.
  routes.set('GET /__log', () => ({ status: 200, json: log.all() }));
  routes.set('DELETE /__log', () => {
    log.clear();
    return { status: 204 };
  });

  const server = createServer(async (req, res) => {
    const cors = corsHeaders(req.headers.origin);
    const url = new URL(req.url ?? '/', 'http://devserver');
    const method = req.method ?? 'GET';
    if (method === 'OPTIONS') {
      res.writeHead(204, cors).end();
      return;
    }
    const body = await readBody(req).catch(() => null);
    if (body === null) {
      send(res, { status: 413, json: { error: 'too_large' } }, cors);
      return;
    }
    if (!url.pathname.startsWith('/__log')) {
      log.add({
        method,
        path: url.pathname,
        query: url.search,
        headers: flatHeaders(req.headers),
        body: body.toString('utf8'),
        at: Date.now(),
      });
    }
    const route = matchRoute(routes, method, url.pathname);
    if (!route) {
      send(res, { status: 404, json: { error: 'not_found' } }, cors);
      return;
    }
    try {
      const reply = await route.handler({
        method,
        path: url.pathname,
        query: url.searchParams,
        params: route.params,
        headers: req.headers,
        body,
      });
      send(res, reply, cors);
    } catch (e) {
      console.error('devserver handler failed:', e);
      send(res, { status: 500, json: { error: 'server_error' } }, cors);
    }
  });
  const rtc = registerRoomServer({ server, routes, log }, options.roomTiming);
  linkRoomsToRoomServer(rooms, rtc);
  return { server, log, routes, accounts: accounts.store, rooms, rtc, friends };
}
