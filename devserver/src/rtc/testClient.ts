import {
  JoinRequest,
  SignalRequest,
  SignalResponse,
  WrappedJoinRequest,
  WrappedJoinRequest_Compression,
} from '@livekit/protocol';
import { AccessToken, type VideoGrant } from 'livekit-server-sdk';
import WebSocket from 'ws';
import { ROOM_API_KEY, ROOM_API_SECRET } from '../roomKeys.ts';
import type { RequestMessage } from './wire.ts';

// A bare signalling client for the room server's tests: no media, just the wire.

export interface TokenOptions {
  name?: string;
  metadata?: string;
  grant?: VideoGrant;
  ttl?: string | number;
  /** Sign with another secret: a token the server must refuse. */
  secret?: string;
}

/** A join token as the API side mints them; every right granted unless `grant` says otherwise. */
export function mintToken(room: string, identity: string, opts: TokenOptions = {}): Promise<string> {
  const at = new AccessToken(ROOM_API_KEY, opts.secret ?? ROOM_API_SECRET, {
    identity,
    name: opts.name ?? identity.toUpperCase(),
    metadata: opts.metadata,
    ttl: opts.ttl ?? '10m',
  });
  at.addGrant({ roomJoin: true, room, canPublish: true, canSubscribe: true, canPublishData: true, ...opts.grant });
  return at.toJwt();
}

export function joinRequestParam(join = new JoinRequest({ connectionSettings: { autoSubscribe: true } })): string {
  const wrapped = new WrappedJoinRequest({ compression: WrappedJoinRequest_Compression.NONE, joinRequest: join.toBinary() });
  return Buffer.from(wrapped.toBinary()).toString('base64url');
}

export interface SignalClient {
  ws: WebSocket;
  received: SignalResponse[];
  /** Resolves with the first message (already received or coming) that matches. */
  next<C extends NonNullable<SignalResponse['message']['case']>>(kase: C, match?: (m: SignalResponse) => boolean, ms?: number): Promise<SignalResponse>;
  send(message: RequestMessage): void;
  closed: Promise<number>;
}

export function connect(origin: string, token: string, joinParam = joinRequestParam()): Promise<SignalClient> {
  const ws = new WebSocket(`${origin}/rtc/v1?access_token=${token}&join_request=${joinParam}`);
  const received: SignalResponse[] = [];
  const waiters: Array<() => void> = [];
  ws.on('message', (data: Buffer) => {
    received.push(SignalResponse.fromBinary(new Uint8Array(data)));
    for (const w of waiters.splice(0)) w();
  });
  const closed = new Promise<number>((r) => ws.on('close', (code) => r(code)));
  const client: SignalClient = {
    ws,
    received,
    closed,
    next(kase, match = () => true, ms = 5000) {
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`no ${kase} message`)), ms);
        const look = () => {
          const m = received.find((r) => r.message.case === kase && match(r));
          if (m) {
            clearTimeout(timer);
            resolve(m);
          } else waiters.push(look);
        };
        look();
      });
    },
    send(message) {
      ws.send(new SignalRequest({ message }).toBinary());
    },
  };
  return new Promise((resolve, reject) => {
    ws.once('open', () => resolve(client));
    ws.once('unexpected-response', (_req, res) => reject(new Error(`HTTP ${res.statusCode}`)));
    ws.once('error', reject);
  });
}
