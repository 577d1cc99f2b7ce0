/** A fetch that answers every call with `reply` and lets a test read what was sent. */
export function recordingFetch(reply: () => Promise<Response> = async () => new Response(null, { status: 204 })) {
  // A plain list, not a spy: a spy would observe the reply and so hide a rejection nobody handles.
  const calls: { url: string; init: RequestInit }[] = [];
  const fetchFn = (url: string, init: RequestInit) => {
    calls.push({ url, init });
    return reply();
  };
  const sent = () => calls.map(({ url, init }) => ({ url, init, body: JSON.parse(String(init.body)) as Record<string, unknown> }));
  const nth = (index: number) => {
    const call = sent()[index];
    if (!call) throw new Error(`no request #${index}`);
    return call;
  };
  return { fetch: fetchFn as unknown as typeof fetch, sent, nth };
}

export interface SentRequest {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
}

/** A fetch that records what was sent and answers with the given reply (or throws it). */
export function fakeFetch(reply: () => Response | Promise<Response>) {
  const sent: SentRequest[] = [];
  const fetchFn = (async (input: RequestInfo | URL, init: RequestInit = {}) => {
    init.signal?.throwIfAborted();
    sent.push({
      url: String(input),
      method: init.method ?? 'GET',
      headers: { ...(init.headers as Record<string, string>) },
      body: init.body,
    });
    return reply();
  }) as typeof fetch;
  return { fetchFn, sent };
}
