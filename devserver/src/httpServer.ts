import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import { corsHeaders } from './cors.ts';
import type { Reply, Routes } from './http.ts';
import type { RequestLog } from './requestLog.ts';
import { matchRoute } from './routeMatch.ts';

// Room chat files go up to 25 MiB plus their sealed frame.
const MAX_BODY_BYTES = 32 * 1024 * 1024;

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

/** The HTTP server that answers from a route table and logs each request but those of the log itself. */
export function createHttpServer(routes: Routes, log: RequestLog): Server {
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
  // Node closes an idle kept-alive socket after 5 s; a browser sending its next request on it at
  // that moment sees a reset. Keep idle sockets open longer than browsers hold them.
  server.keepAliveTimeout = 120_000;
  server.headersTimeout = 121_000;
  return server;
}
