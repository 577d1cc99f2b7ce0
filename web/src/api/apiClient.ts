import { ApiError } from './apiError';

export type ReplyBody = Record<string, unknown>;

export interface RequestOptions {
  /** Defaults to POST with a body and GET without. */
  method?: 'GET' | 'POST';
  /** Any JSON value, sent as its JSON text. */
  body?: unknown;
  /** A token the caller holds: the session it signed in with, or a room token. */
  token?: string;
  /** Use the stored session token, read when the request starts. */
  session?: boolean;
  /** Attach the parsed body of a failed reply as `data` (account operations). */
  withData?: boolean;
  signal?: AbortSignal;
  /** When the service does not answer, raise the transport's own failure instead of "network". */
  transportErrors?: boolean;
}

export interface ApiClientDeps {
  /** The service origin; every path begins with "/". */
  base: string;
  fetch: typeof fetch;
  sessionToken: () => string | null;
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

/** One JSON request and reply with the service; no retries, no time-outs. */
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
    const hasBody = options.body !== undefined;
    const headers: Record<string, string> = { 'content-type': 'application/json' };
    const bearer = options.token ?? (options.session ? this.deps.sessionToken() : null);
    if (bearer) headers.authorization = `Bearer ${bearer}`;
    const init: RequestInit = { method: options.method ?? (hasBody ? 'POST' : 'GET'), headers };
    if (hasBody) init.body = JSON.stringify(options.body);
    if (options.signal) init.signal = options.signal;

    let res: Response;
    let body: ReplyBody;
    try {
      res = await this.send(path, init);
      // A body cut off mid-way is no reply either, not an empty success.
      body = await readReplyBody(res);
    } catch (e) {
      if (options.signal?.aborted || options.transportErrors) throw e;
      throw new ApiError('network', 0);
    }
    if (!res.ok) throw replyError(res.status, body, options.withData);
    return body as Partial<T>;
  }
}
