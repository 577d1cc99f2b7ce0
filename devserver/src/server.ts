import { type AddressInfo } from 'node:net';
import type { Server } from 'node:http';
import type { AccountStore } from './accounts/accountStore.ts';
import { registerAccountRoutes } from './accounts/index.ts';
import { registerFriendRoutes, type FriendGraph } from './friends/index.ts';
import { registerDmRoutes } from './dm/index.ts';
import type { Routes } from './http.ts';
import { createHttpServer } from './httpServer.ts';
import { registerFeedback } from './feedback.ts';
import { registerReports } from './reports.ts';
import { RequestLog } from './requestLog.ts';
import { linkRoomsToRoomServer } from './roomLink.ts';
import { registerRoomRoutes } from './rooms/index.ts';
import type { RoomStore } from './rooms/roomStore.ts';
import type { ShareSettings } from './rooms/shareSize.ts';
import { registerRoomServer, type RoomServer } from './rtc/roomServer.ts';
import type { SessionTiming } from './rtc/session.ts';
import { registerSfx } from './sfx.ts';
import { registerUpdates } from './updates.ts';

// The one place that puts the service together: the areas import the shared HTTP module, never this.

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
  /** The screen share settings token replies hand out; the service's defaults unless told. */
  share?: ShareSettings;
}

export function createDevServer(options: DevServerOptions = {}): DevServer {
  const log = new RequestLog();
  const routes: Routes = new Map();

  routes.set('GET /health', () => ({ status: 200, json: { ok: true } }));
  // Each area of the service registers its routes here, one call per area module.
  const origin = () => `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  registerReports(routes);
  const accounts = registerAccountRoutes(routes, origin);
  registerFeedback(routes, { accountOf: (token) => accounts.store.bySession(token)?.id ?? null });
  const rooms = registerRoomRoutes(routes, origin, accounts, options.share);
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

  const server = createHttpServer(routes, log);
  const rtc = registerRoomServer({ server, routes, log }, options.roomTiming);
  linkRoomsToRoomServer(rooms, rtc);
  return { server, log, routes, accounts: accounts.store, rooms, rtc, friends };
}
