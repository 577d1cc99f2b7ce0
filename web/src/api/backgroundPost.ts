import { BACKGROUND_DEADLINE_MS } from './apiClient';

/**
 * Sends body as JSON with POST and forgets it: the reply is not read and no failure reaches the
 * caller. A request the service leaves open is cut at the background deadline, so hung ones never
 * pile up on the page's connections.
 */
export function postInBackground(fetchFn: typeof fetch, url: string, body: unknown, keepalive = false): void {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(new DOMException('the service did not answer in time', 'TimeoutError')), BACKGROUND_DEADLINE_MS);
  try {
    fetchFn(url, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify(body),
      keepalive,
      signal: abort.signal,
    })
      .catch(() => {})
      .finally(() => clearTimeout(timer));
  } catch {
    // A fetch that throws at once is a failure like any other.
    clearTimeout(timer);
  }
}
