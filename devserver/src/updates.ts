import type { Reply, Request, Routes } from './http.ts';

interface Served {
  data: Buffer;
  /** Milliseconds before the answer starts. */
  delayMs: number;
  /** Bytes sent before the connection drops, or undefined for all of them. */
  cutAfter?: number;
  /** Bytes sent before the answer waits for POST /__updates/release, or undefined to send on. */
  holdAt?: number;
}

function whole(value: string | null): number | undefined {
  if (value === null) return undefined;
  const n = Number(value);
  return Number.isSafeInteger(n) && n >= 0 ? n : undefined;
}

/**
 * Update manifests under /updates/ and packages under /updates/packages/, as tests put them in
 * place through PUT /__updates/... (the body is served as is; ?delay=ms holds the answer back,
 * ?cut=n breaks it off after n bytes, ?hold=n sends n bytes and the rest after POST
 * /__updates/release). A manifest nobody put answers 204: no update.
 */
export function registerUpdates(routes: Routes): void {
  const files = new Map<string, Served>();
  let release = () => {};
  let released = Promise.resolve();
  const holdAnew = () => {
    released = new Promise((done) => (release = done));
  };
  holdAnew();

  const put = (prefix: string) => (req: Request): Reply => {
    files.set(prefix + req.params.name, {
      data: req.body,
      delayMs: whole(req.query.get('delay')) ?? 0,
      cutAfter: whole(req.query.get('cut')),
      holdAt: whole(req.query.get('hold')),
    });
    return { status: 204 };
  };
  const serve = (prefix: string, missing: Reply) => async (req: Request): Promise<Reply> => {
    const file = files.get(prefix + req.params.name);
    if (!file) return missing;
    if (file.delayMs > 0) await new Promise((wake) => setTimeout(wake, file.delayMs));
    const type = prefix ? 'application/octet-stream' : 'application/json';
    const holdAt = file.holdAt === undefined ? undefined : { bytes: file.holdAt, until: released };
    return { status: 200, raw: { type, data: file.data }, cutAfter: file.cutAfter, holdAt };
  };

  routes.set('PUT /__updates/:name', put(''));
  routes.set('PUT /__updates/packages/:name', put('packages/'));
  // Answers held back until now go on; later ones wait for the next release.
  const releaseHeld = () => {
    release();
    holdAnew();
  };
  routes.set('POST /__updates/release', () => {
    releaseHeld();
    return { status: 204 };
  });
  routes.set('DELETE /__updates', () => {
    files.clear();
    releaseHeld();
    return { status: 204 };
  });
  routes.set('GET /updates/:name', serve('', { status: 204 }));
  routes.set('GET /updates/packages/:name', serve('packages/', { status: 404, json: { error: 'not_found' } }));
}
