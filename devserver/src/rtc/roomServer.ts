import { EventEmitter } from 'node:events';
import type { IncomingMessage, Server } from 'node:http';
import type { Duplex } from 'node:stream';
import { DisconnectReason, LeaveRequest, LeaveRequest_Action, SpeakerInfo, SpeakersChanged } from '@livekit/protocol';
import { WebSocketServer, type WebSocket } from 'ws';
import type { RequestLog } from '../requestLog.ts';
import type { Routes } from '../http.ts';
import { createRoomAdmin, type RoomAdmin } from './admin.ts';
import { RoomRegistry, type RoomState } from './roomState.ts';
import { Session, type SessionTiming } from './session.ts';
import { SpeakerDetector } from './speakers.ts';
import { verifyJoinToken } from './tokens.ts';
import { decodeJoinRequest, encodeResponse } from './wire.ts';

const SIGNAL_PATH = '/rtc/v1';
const SPEAKER_UPDATE_MS = 200;
// LiveKit's own defaults.
export const DEFAULT_TIMING: SessionTiming = { pingInterval: 5, pingTimeout: 15 };

/** Who is connected to which room, for the API side's own bookkeeping. */
export type PresenceEvents = { joined: [room: string, identity: string]; left: [room: string, identity: string] };

export interface RoomServer {
  admin: RoomAdmin;
  presence: EventEmitter<PresenceEvents>;
  /** Disconnects everyone as a restarting server does (SERVER_SHUTDOWN), and stays open for new connections. */
  dropAll(): void;
  /** Disconnects everyone and releases sockets and timers. */
  close(): void;
}

export interface RoomServerHost {
  server: Server;
  routes: Routes;
  log: RequestLog;
}

/** A resume for a session that is gone or cannot carry on: the client then joins afresh. */
function refuseResume(ws: WebSocket, identity: string): void {
  console.warn(`room server: ${identity} asked to resume a session that has ended; it is told to join afresh`);
  ws.on('error', () => undefined);
  const leave = new LeaveRequest({ canReconnect: true, reason: DisconnectReason.STATE_MISMATCH, action: LeaveRequest_Action.RECONNECT });
  ws.send(encodeResponse({ case: 'leave', value: leave }));
  ws.close(1000);
}

function refuseUpgrade(socket: Duplex, status: number, text: string): void {
  socket.end(`HTTP/1.1 ${status} ${text}\r\nContent-Type: text/plain\r\nContent-Length: ${text.length}\r\n\r\n${text}`);
}

/**
 * Serves LiveKit's single-peer-connection signalling on the devserver's own HTTP server, so the
 * token reply's url is the devserver's ws origin.
 */
export function registerRoomServer(host: RoomServerHost, timing: SessionTiming = DEFAULT_TIMING): RoomServer {
  const registry = new RoomRegistry<Session>();
  const sessions = new Set<Session>();
  const speakers = new Map<RoomState<Session>, SpeakerDetector>();
  const wss = new WebSocketServer({ noServer: true, maxPayload: 1024 * 1024 });
  const presence = new EventEmitter<PresenceEvents>();
  const ctx = {
    registry,
    log: host.log,
    timing,
    audioLevel(room: RoomState<Session>, sid: string, dbov: number) {
      let d = speakers.get(room);
      if (!d) speakers.set(room, (d = new SpeakerDetector()));
      d.observe(sid, dbov, Date.now());
    },
    admitted(session: Session) {
      presence.emit('joined', session.room.name, session.identity);
    },
    departed(session: Session) {
      presence.emit('left', session.room.name, session.identity);
    },
    ended(session: Session) {
      sessions.delete(session);
      speakers.get(session.room)?.forget(session.participant.sid);
      if (!registry.get(session.room.name)) speakers.delete(session.room);
    },
  };

  const speakerTimer = setInterval(() => {
    const now = Date.now();
    for (const [room, detector] of speakers) {
      const changes = detector.changes(now);
      if (changes.length === 0) continue;
      room.broadcast({
        case: 'speakersChanged',
        value: new SpeakersChanged({ speakers: changes.map((c) => new SpeakerInfo(c)) }),
      });
    }
  }, SPEAKER_UPDATE_MS);
  speakerTimer.unref();

  host.routes.set(`GET ${SIGNAL_PATH}/validate`, async (req) => {
    const verdict = await verifyJoinToken(req.query.get('access_token'));
    const text = verdict.ok ? 'success' : verdict.error.message;
    return { status: verdict.ok ? 200 : verdict.error.status, raw: { type: 'text/plain', data: Buffer.from(text) } };
  });

  const onUpgrade = async (req: IncomingMessage, socket: Duplex, head: Buffer) => {
    const url = new URL(req.url ?? '/', 'http://devserver');
    if (url.pathname !== SIGNAL_PATH) return refuseUpgrade(socket, 404, 'Not Found');
    host.log.add({ method: 'GET', path: url.pathname, query: url.search, headers: {}, body: '', at: Date.now() });
    const claims = await verifyJoinToken(url.searchParams.get('access_token'));
    if (!claims.ok) return refuseUpgrade(socket, claims.error.status, claims.error.message);
    const join = decodeJoinRequest(url.searchParams.get('join_request'));
    if (!join.ok) return refuseUpgrade(socket, 400, join.error);
    wss.handleUpgrade(req, socket, head, (ws) => {
      if (join.value.reconnect) {
        const held = registry.get(claims.value.room)?.members.get(claims.value.identity);
        if (!held?.resumableBy(claims.value, join.value) || !held.resume(ws, join.value.reconnectReason)) refuseResume(ws, claims.value.identity);
        return;
      }
      const session = new Session(ws, claims.value, ctx);
      sessions.add(session);
      session.start(join.value);
    });
  };
  host.server.on('upgrade', (req: IncomingMessage, socket: Duplex, head: Buffer) => {
    socket.on('error', () => socket.destroy());
    onUpgrade(req, socket, head).catch((e: unknown) => {
      console.error('room server: upgrade failed:', e);
      socket.destroy();
    });
  });

  const dropAll = () => {
    for (const s of [...sessions]) s.remove(DisconnectReason.SERVER_SHUTDOWN);
  };

  return {
    admin: createRoomAdmin(registry),
    presence,
    dropAll,
    close() {
      clearInterval(speakerTimer);
      dropAll();
      wss.close();
    },
  };
}
