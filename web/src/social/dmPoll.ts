import { BACKGROUND_DEADLINE_MS } from '../api/apiClient';
import type { WireMessage } from './dmMessages';

export interface PollReply {
  /** The service's time of the reply. */
  now: number;
  messages: WireMessage[];
  /** Unread messages by peer, as the service counts them. */
  unread: ReadonlyMap<string, number>;
}

export interface DmPollDeps {
  /** The long poll: the service answers when something arrives or its own time runs out. */
  poll(since: number, signal: AbortSignal): Promise<PollReply>;
  /** Takes in one reply; the next request goes out once it has finished. */
  handle(reply: PollReply): Promise<void>;
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
}

export const POLL_BACKOFF = { firstMs: 3_000, maxMs: 30_000 } as const;
/**
 * The service holds a poll until it has something or its own time runs out; a request still
 * open after this long (more than twice that time) will never answer and is cut, as a failure.
 */
export const POLL_DEADLINE_MS = 60_000;

/** The wait after a failure: 3 s, then doubling up to 30 s. */
export const nextDelay = (delay: number): number =>
  delay === 0 ? POLL_BACKOFF.firstMs : Math.min(delay * 2, POLL_BACKOFF.maxMs);

/** The latest time the conversation is known up to: never goes back. */
export function nextSince(since: number, reply: PollReply): number {
  return reply.messages.reduce((max, m) => Math.max(max, m.ts), Math.max(since, reply.now));
}

/**
 * One poll request at a time until stopped. Failures, and a request past its deadline, only
 * lengthen the wait; stopping aborts the request in flight, and a loop waiting out a delay ends
 * before sending another.
 */
export function startDmPoll(deps: DmPollDeps): () => void {
  const abort = new AbortController();
  const { signal } = abort;
  const wait = (ms: number) => new Promise<void>((done) => deps.setTimeout(done, ms));

  const loop = async () => {
    let since = deps.now();
    let delay = 0;
    while (!signal.aborted) {
      if (delay > 0) await wait(delay);
      if (signal.aborted) return;
      let reply: PollReply;
      const request = new AbortController();
      const cut = () => request.abort();
      signal.addEventListener('abort', cut);
      let open = true;
      deps.setTimeout(() => open && cut(), POLL_DEADLINE_MS);
      try {
        reply = await deps.poll(since, request.signal);
      } catch {
        if (signal.aborted) return;
        delay = nextDelay(delay);
        continue;
      } finally {
        open = false;
        signal.removeEventListener('abort', cut);
      }
      delay = 0;
      since = nextSince(since, reply);
      if (signal.aborted) return;
      // A reply whose handling hangs (a key that never comes) holds up the next poll no longer than
      // the background deadline; its handling may still finish meanwhile.
      try {
        await Promise.race([deps.handle(reply), wait(BACKGROUND_DEADLINE_MS)]);
      } catch {
        // A reply that could not be taken in is not a failure of the service.
      }
    }
  };
  void loop();
  return () => abort.abort();
}
