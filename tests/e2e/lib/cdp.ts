import WebSocket from 'ws';
import { PATIENCE_MS, until } from './patience.ts';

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

export async function connectToPage(debugPort: number, urlPrefix = 'app://'): Promise<PageSession> {
  const target = await until(`a page at ${urlPrefix} on debug port ${debugPort}`, async () => {
    const list = (await fetch(`http://127.0.0.1:${debugPort}/json/list`).then((r) => r.json())) as Array<{ type: string; webSocketDebuggerUrl: string; url: string }>;
    return list.find((t) => t.type === 'page' && t.url.startsWith(urlPrefix));
  });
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
        fail(new Error(`${method} got no answer in ${PATIENCE_MS} ms`));
      }, PATIENCE_MS);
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
  // Boxed: the page's answer may be falsy, and an error of the script itself is its answer too.
  const answer = await until('the page holds its document', async () => {
    try {
      return { value: await page.evaluate<T>(expression) };
    } catch (e) {
      if (/context was destroyed|Cannot find context/.test(String(e))) throw e;
      return { error: e };
    }
  });
  if ('error' in answer) throw answer.error;
  return answer.value;
}

/**
 * Loads the page again with `stored` put in its local storage first; resolves once the page holds
 * the new document. A probe sent straight after asking for the reload may still meet the old one.
 */
export async function reloadWith(page: PageSession, stored: Record<string, string> = {}): Promise<void> {
  await page.evaluate(`(Object.entries(${JSON.stringify(stored)}).forEach(([k, v]) => localStorage.setItem(k, v)), window.__leaving = true, setTimeout(() => location.reload(), 0), true)`);
  await until('the page is loaded again', () => page.evaluate<boolean>(`window.__leaving !== true && document.readyState === 'complete'`));
}

/** Connects once the app's page has loaded and its shell bridge is in place. */
export async function connectToApp(debugPort: number): Promise<PageSession> {
  const page = await connectToPage(debugPort);
  await until('the page is loaded with its bridge', () => page.evaluate<boolean>(`document.readyState === 'complete' && !!window.__PARLUNE_BRIDGE__`));
  return page;
}
