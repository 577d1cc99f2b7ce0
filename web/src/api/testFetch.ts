export interface SentRequest {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
  keepalive?: boolean;
}

/** A fetch that records what was sent and answers with the given reply (or throws it). */
export function fakeFetch(reply: () => Response | Promise<Response> = () => new Response(null, { status: 204 })) {
  // A plain list, not a spy: a spy would observe the reply and so hide a rejection nobody handles.
  const sent: SentRequest[] = [];
  const fetchFn = (async (input: RequestInfo | URL, init: RequestInit = {}) => {
    init.signal?.throwIfAborted();
    sent.push({
      url: String(input),
      method: init.method ?? 'GET',
      headers: { ...(init.headers as Record<string, string>) },
      body: init.body,
      ...(init.keepalive === undefined ? {} : { keepalive: init.keepalive }),
    });
    return reply();
  }) as typeof fetch;
  /** The body of request #index, read as JSON. */
  const sentJson = (index: number) => {
    const request = sent[index];
    if (!request) throw new Error(`no request #${index}`);
    return JSON.parse(String(request.body)) as Record<string, unknown>;
  };
  return { fetchFn, sent, sentJson };
}
