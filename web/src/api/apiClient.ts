import { ApiError } from './apiError';

export type ReplyBody = Record<string, unknown>;

/**
 * How long a request made in the background (presence, lists, sync, reports, …) or under a
 * join's cover may take: one that never answers then fails like one the service refused, and
 * whatever waits on it goes on.
 */
export const BACKGROUND_DEADLINE_MS = 15_000;

export interface RequestOptions {
  /** Defaults to POST with a body and GET without. */
  method?: 'GET' | 'POST';
  /** Any JSON value, sent as its JSON text. */
  body?: unknown;
  /** A token the caller holds: the session it signed in with, or a room token. */
  token?: string;
  /** Use the stored session token, read when the request starts. */
  session?: boolean;
  /**
   * The user the request is made for: it is not sent (ApiError "session_changed") when the stored
   * session is another user's, as after a sign-in in another tab.
   */
  asUser?: string;
  /** Attach the parsed body of a failed reply as `data` (account operations). */
  withData?: boolean;
  signal?: AbortSignal;
  /**
   * The request, reply body included, is cut after this long and fails as "network" (or, with
   * `transportErrors`, as a TimeoutError), even when the transport does not heed the abort.
   */
  deadlineMs?: number;
  /** When the service does not answer, raise the transport's own failure instead of "network". */
  transportErrors?: boolean;
}

export interface ApiClientDeps {
  /** The service origin; every path begins with "/". */
  base: string;
  fetch: typeof fetch;
  sessionToken: () => string | null;
  /** The stored session's user id, read with the token. */
  sessionUser?: () => string | null;
  /** The service refused the stored session's token (HTTP 401 to a request that carried it). */
  sessionRejected?: (token: string) => void;
}

/** A reply body as an object; empty or unreadable bodies count as {}. */
export async function readReplyBody(res: Response): Promise<ReplyBody> {
  const text = await res.text();
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === 'object' && value !== null ? (value as ReplyBody) : {};
  } catch {
    return {};
  }
}

export function replyError(status: number, body: ReplyBody, withData = false): ApiError {
  const code = typeof body.error === 'string' && body.error ? body.error : 'server_error';
  return new ApiError(code, status, withData ? body : undefined);
}

/** An abort signal that fires after `ms` or with `outer`; `expired` rejects only at the deadline. */
function deadline(ms: number, outer: AbortSignal | undefined) {
  const abort = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  let passed = false;
  const follow = () => abort.abort(outer?.reason);
  if (outer?.aborted) follow();
  else outer?.addEventListener('abort', follow, { once: true });
  const expired = new Promise<never>((_, reject) => {
    timer = setTimeout(() => {
      passed = true;
      const error = new DOMException('the service did not answer in time', 'TimeoutError');
      abort.abort(error);
      reject(error);
    }, ms);
  });
  return {
    signal: abort.signal,
    expired,
    passed: () => passed,
    end() {
      clearTimeout(timer);
      outer?.removeEventListener('abort', follow);
    },
  };
}

/** One JSON request and reply with the service; no retries, and a time limit only when asked for. */
export class ApiClient {
  constructor(private readonly deps: ApiClientDeps) {}

  /** A request of its own form (raw bytes); the transport's errors rise unchanged. */
  send(path: string, init: RequestInit): Promise<Response> {
    return this.deps.fetch(this.deps.base + path, init);
  }

  sessionToken(): string | null {
    return this.deps.sessionToken();
  }

  async request<T extends object = ReplyBody>(path: string, options: RequestOptions = {}): Promise<Partial<T>> {
    if (options.asUser !== undefined && (this.deps.sessionUser?.() ?? null) !== options.asUser) throw new ApiError('session_changed', 0);
    const hasBody = options.body !== undefined;
    const headers: Record<string, string> = { 'content-type': 'application/json' };
    const bearer = options.token ?? (options.session ? this.deps.sessionToken() : null);
    if (bearer) headers.authorization = `Bearer ${bearer}`;
    const init: RequestInit = { method: options.method ?? (hasBody ? 'POST' : 'GET'), headers };
    if (hasBody) init.body = JSON.stringify(options.body);
    const limit = options.deadlineMs === undefined ? null : deadline(options.deadlineMs, options.signal);
    const signal = limit?.signal ?? options.signal;
    if (signal) init.signal = signal;

    let reply: { res: Response; body: ReplyBody };
    try {
      const exchange = (async () => {
        const res = await this.send(path, init);
        // A body cut off mid-way is no reply either, not an empty success.
        return { res, body: await readReplyBody(res) };
      })();
      if (limit) exchange.catch(() => {});
      reply = await (limit ? Promise.race([exchange, limit.expired]) : exchange);
    } catch (e) {
      if (limit?.passed()) throw options.transportErrors ? e : new ApiError('network', 0);
      if (options.signal?.aborted || options.transportErrors) throw e;
      throw new ApiError('network', 0);
    } finally {
      limit?.end();
    }
    const { res, body } = reply;
    if (!res.ok) {
      const error = replyError(res.status, body, options.withData);
      // A wrong password given to a signed-in request is refused as 401 too; the session is not.
      if (res.status === 401 && error.code !== 'bad_login' && bearer && bearer === this.deps.sessionToken()) this.deps.sessionRejected?.(bearer);
      throw error;
    }
    return body as Partial<T>;
  }
}
