/** Sends body as JSON with POST and forgets it: the reply is not read and no failure reaches the caller. */
export function postInBackground(fetchFn: typeof fetch, url: string, body: unknown, keepalive = false): void {
  try {
    fetchFn(url, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify(body),
      keepalive,
    }).catch(() => {});
  } catch {
    // A fetch that throws at once is a failure like any other.
  }
}
