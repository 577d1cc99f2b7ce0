import type { Reply, Routes } from './http.ts';

/** The newest entries kept of each kind; a client reporting in a loop cannot grow the service without bound. */
const KEEP = 1000;

type Received = Record<string, unknown>;

function parseObject(body: Buffer): Received | null {
  try {
    const value: unknown = JSON.parse(body.toString('utf8'));
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Received) : null;
  } catch {
    return null;
  }
}

function keep(list: Received[], entry: Received): void {
  list.push(entry);
  if (list.length > KEEP) list.splice(0, list.length - KEEP);
}

const BAD_REQUEST: Reply = { status: 400, json: { error: 'bad_request' } };

/** Error reports and start pings: the service keeps what it gets, and tests read it back from /__reports. */
export function registerReports(routes: Routes): void {
  const reports: Received[] = [];
  const pings: Received[] = [];
  routes.set('POST /api/report', (req) => {
    const report = parseObject(req.body);
    if (!report) return BAD_REQUEST;
    keep(reports, report);
    return { status: 204 };
  });
  routes.set('POST /api/ping', (req) => {
    const ping = parseObject(req.body);
    if (!ping) return BAD_REQUEST;
    keep(pings, ping);
    return { status: 200, json: { ok: true } };
  });
  routes.set('GET /__reports', () => ({ status: 200, json: { reports, pings } }));
}
