import WebSocket from 'ws';

/**
 * A minimal DevTools protocol client for the shell's webview: Qt WebEngine's endpoint is too old
 * for playwright's connectOverCDP, but evaluating script in the page is all the tests need.
 */
export interface PageSession {
  /** `userGesture` runs it as if the user had just clicked (media may then start playing). */
  evaluate<T = unknown>(expression: string, options?: { userGesture?: boolean }): Promise<T>;
  send(method: string, params?: object): Promise<unknown>;
  close(): void;
}

export async function connectToPage(debugPort: number, timeoutMs = 60_000, urlPrefix = 'app://'): Promise<PageSession> {
  const until = Date.now() + timeoutMs;
  let target: { webSocketDebuggerUrl: string; url: string } | undefined;
  while (!target) {
    const list = (await fetch(`http://127.0.0.1:${debugPort}/json/list`)
      .then((r) => r.json())
      .catch(() => [])) as Array<{ type: string; webSocketDebuggerUrl: string; url: string }>;
    target = list.find((t) => t.type === 'page' && t.url.startsWith(urlPrefix));
    if (!target) {
      if (Date.now() > until) throw new Error(`no page at ${urlPrefix} on debug port ${debugPort}`);
      await new Promise((r) => setTimeout(r, 200));
    }
  }
  const ws = new WebSocket(target.webSocketDebuggerUrl);
  await new Promise((ok, fail) => ws.once('open', ok).once('error', fail));
  let nextId = 1;
  const waiting = new Map<number, { ok: (v: unknown) => void; fail: (e: Error) => void }>();
  ws.on('message', (data) => {
    const msg = JSON.parse(String(data)) as { id?: number; result?: unknown; error?: { message: string } };
    const w = msg.id ? waiting.get(msg.id) : undefined;
    if (!w) return;
    waiting.delete(msg.id!);
    if (msg.error) w.fail(new Error(msg.error.message));
    else w.ok(msg.result);
  });
  const send = (method: string, params: object = {}) =>
    new Promise<unknown>((ok, fail) => {
      const id = nextId++;
      const timer = setTimeout(() => {
        waiting.delete(id);
        fail(new Error(`${method} got no answer in 15 s`));
      }, 60_000);
      waiting.set(id, {
        ok: (v) => (clearTimeout(timer), ok(v)),
        fail: (e) => (clearTimeout(timer), fail(e)),
      });
      ws.send(JSON.stringify({ id, method, params }));
    });
  return {
    send,
    async evaluate<T>(expression: string, options: { userGesture?: boolean } = {}): Promise<T> {
      const res = (await send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true, ...options })) as {
        result: { value: T };
        exceptionDetails?: { exception?: { description?: string }; text: string };
      };
      if (res.exceptionDetails) {
        throw new Error(res.exceptionDetails.exception?.description ?? res.exceptionDetails.text);
      }
      return res.result.value;
    },
    close: () => ws.close(),
  };
}

/** Evaluates, again if the document was replaced meanwhile (a first page giving way to the real one). */
export async function evaluateAcrossNavigation<T>(page: PageSession, expression: string): Promise<T> {
  for (let attempt = 0; ; attempt++) {
    try {
      return await page.evaluate<T>(expression);
    } catch (e) {
      if (attempt >= 5 || !/context was destroyed|Cannot find context/.test(String(e))) throw e;
      await new Promise((r) => setTimeout(r, 100));
    }
  }
}

/**
 * Loads the page again with `stored` put in its local storage first; resolves once the page holds
 * the new document. A probe sent straight after asking for the reload may still meet the old one.
 */
export async function reloadWith(page: PageSession, stored: Record<string, string> = {}, timeoutMs = 60_000): Promise<void> {
  await page.evaluate(`(Object.entries(${JSON.stringify(stored)}).forEach(([k, v]) => localStorage.setItem(k, v)), window.__leaving = true, setTimeout(() => location.reload(), 0), true)`);
  for (const end = Date.now() + timeoutMs; ; await new Promise((r) => setTimeout(r, 100))) {
    const fresh = await page.evaluate<boolean>(`window.__leaving !== true && document.readyState === 'complete'`).catch(() => false);
    if (fresh === true) return;
    if (Date.now() > end) throw new Error(`the page was not loaded again within ${timeoutMs} ms`);
  }
}

/** Connects once the app's page has loaded and its shell bridge is in place. */
export async function connectToApp(debugPort: number): Promise<PageSession> {
  const page = await connectToPage(debugPort);
  await evaluateAcrossNavigation(
    page,
    `new Promise((resolve) => {
      const ready = () => document.readyState === 'complete' && window.__PARLUNE_BRIDGE__ ? resolve(true) : setTimeout(ready, 20);
      ready();
    })`,
  );
  return page;
}
