import { createServer } from 'node:net';
import WebSocket from 'ws';

/** A TCP port that was free a moment ago. */
export function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address() as { port: number };
      server.close(() => resolve(port));
    });
  });
}

interface Target {
  type: string;
  url: string;
  webSocketDebuggerUrl: string;
}

/**
 * Evaluates an expression (awaiting a promise) in the page whose address starts with urlPrefix,
 * in a Qt WebEngine process started with QTWEBENGINE_REMOTE_DEBUGGING=127.0.0.1:<port>. Speaks
 * raw DevTools protocol: playwright cannot attach to Qt's embedded Chromium.
 */
export async function evaluateInPage(port: number, urlPrefix: string, expression: string, timeoutMs = 20_000): Promise<unknown> {
  const until = Date.now() + timeoutMs;
  let target: Target | undefined;
  while (!target) {
    const targets = (await fetch(`http://127.0.0.1:${port}/json/list`).then((r) => r.json()).catch(() => [])) as Target[];
    target = targets.find((t) => t.type === 'page' && t.url.startsWith(urlPrefix));
    if (!target) {
      if (Date.now() > until) throw new Error(`no page at ${urlPrefix} on the debugging port ${port}`);
      await new Promise((r) => setTimeout(r, 200));
    }
  }
  const socket = new WebSocket(target.webSocketDebuggerUrl);
  try {
    await new Promise((resolve, reject) => socket.once('open', resolve).once('error', reject));
    const reply = new Promise<{ result?: { result: { value: unknown }; exceptionDetails?: unknown } }>((resolve) =>
      socket.on('message', (data) => {
        const message = JSON.parse(String(data));
        if (message.id === 1) resolve(message);
      }),
    );
    socket.send(JSON.stringify({ id: 1, method: 'Runtime.evaluate', params: { expression, awaitPromise: true, returnByValue: true } }));
    const { result } = await reply;
    if (!result || result.exceptionDetails) throw new Error(`evaluation failed: ${JSON.stringify(result)}`);
    return result.result.value;
  } finally {
    socket.close();
  }
}
