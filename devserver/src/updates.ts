import type { Reply, Request, Routes } from './http.ts';

interface Served {
  data: Buffer;
  /** Milliseconds before the answer starts. */
  delayMs: number;
  /** Bytes sent before the connection drops, or undefined for all of them. */
  cutAfter?: number;
}

function whole(value: string | null): number | undefined {
  if (value === null) return undefined;
  const n = Number(value);
  return Number.isSafeInteger(n) && n >= 0 ? n : undefined;
}

/**
 * Update manifests under /updates/ and packages under /updates/packages/, as tests put them in
 * place through PUT /__updates/... (the body is served as is; ?delay=ms holds the answer back,
 * ?cut=n breaks it off after n bytes). A manifest nobody put answers 204: no update.
 */
export function registerUpdates(routes: Routes): void {
  const files = new Map<string, Served>();

  const put = (prefix: string) => (req: Request): Reply => {
    files.set(prefix + req.params.name, {
      data: req.body,
      delayMs: whole(req.query.get('delay')) ?? 0,
      cutAfter: whole(req.query.get('cut')),
    });
    return { status: 204 };
  };
  const serve = (prefix: string, missing: Reply) => async (req: Request): Promise<Reply> => {
    const file = files.get(prefix + req.params.name);
    if (!file) return missing;
    if (file.delayMs > 0) await new Promise((wake) => setTimeout(wake, file.delayMs));
    const type = prefix ? 'application/octet-stream' : 'application/json';
    return { status: 200, raw: { type, data: file.data }, cutAfter: file.cutAfter };
  };

  routes.set('PUT /__updates/:name', put(''));
  routes.set('PUT /__updates/packages/:name', put('packages/'));
  routes.set('DELETE /__updates', () => {
    files.clear();
    return { status: 204 };
  });
  routes.set('GET /updates/:name', serve('', { status: 204 }));
  routes.set('GET /updates/packages/:name', serve('packages/', { status: 404, json: { error: 'not_found' } }));
}
