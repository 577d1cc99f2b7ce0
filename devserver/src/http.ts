import type { IncomingMessage } from 'node:http';

// What every area of the service shares: the shape of a request, a reply and a route table, and
// the replies and field checks they all use. It imports no area, so any area may import it.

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

export const ok = (json: unknown = {}): Reply => ({ status: 200, json });
export const fail = (status: number, error: string): Reply => ({ status, json: { error } });
export const badRequest = (): Reply => fail(400, 'bad_request');

/** The request's JSON object body, or null for anything else. */
export function jsonObject(req: Request): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(req.body.toString('utf8'));
    return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/** A trimmed text of 1 to max characters, or null. */
export function text(value: unknown, max: number): string | null {
  if (typeof value !== 'string') return null;
  const t = value.trim();
  return t && t.length <= max ? t : null;
}

const BASE64 = /^[A-Za-z0-9+/]*={0,2}$/;

export function base64(value: unknown, maxChars: number): string | null {
  return typeof value === 'string' && value.length > 0 && value.length <= maxChars && value.length % 4 === 0 && BASE64.test(value)
    ? value
    : null;
}
