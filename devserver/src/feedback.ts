import { fail, jsonObject, ok, type Request, type Routes } from './http.ts';

/** Reports one sender may send in the window; the next ones are refused with rate_limited. */
export const FEEDBACK_PER_WINDOW = 5;
export const FEEDBACK_WINDOW_MS = 10 * 60_000;
export const FEEDBACK_MAX = 4000;
const FIELD_MAX = 200;
const KEEP = 1000;

export interface Feedback {
  message: string;
  version: string;
  platform: string;
  context: string;
  /** The account of the session the report came with, or null. */
  account: string | null;
  at: number;
}

export interface FeedbackDeps {
  /** The account id of a live session token. */
  accountOf: (token: string | undefined) => string | null;
  now?: () => number;
}

const bearerOf = (req: Request): string | undefined => req.headers.authorization?.match(/^Bearer (\S+)$/)?.[1];
const field = (value: unknown, max: number): string | null => (typeof value === 'string' && value.length <= max ? value : null);

/**
 * Bug reports: kept in memory for the tests (GET /__feedback). Each signed-in account has its own
 * allowance; reports without a session share one.
 */
export function registerFeedback(routes: Routes, deps: FeedbackDeps): void {
  const now = deps.now ?? Date.now;
  const received: Feedback[] = [];
  const sent = new Map<string, number[]>();

  routes.set('POST /api/feedback', (req) => {
    const body = jsonObject(req);
    const message = field(body?.message, FEEDBACK_MAX);
    const version = field(body?.version, FIELD_MAX);
    const platform = field(body?.platform, FIELD_MAX);
    const context = field(body?.context, FIELD_MAX);
    if (!message?.trim() || version === null || platform === null || context === null) return fail(400, 'bad_request');
    const account = deps.accountOf(bearerOf(req));
    const sender = account ?? 'no session';
    const recent = (sent.get(sender) ?? []).filter((t) => t > now() - FEEDBACK_WINDOW_MS);
    if (recent.length >= FEEDBACK_PER_WINDOW) return fail(429, 'rate_limited');
    sent.set(sender, [...recent, now()]);
    received.push({ message, version, platform, context, account, at: now() });
    received.splice(0, Math.max(0, received.length - KEEP));
    return ok({ ok: true });
  });
  routes.set('GET /__feedback', () => ok(received));
}
