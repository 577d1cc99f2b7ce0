// Received frames relayed over a message port, both ends. The desktop window's engine (Chromium
// 102) crashes its renderer when a receiver's own readable encoded stream is transferred to the
// encryption worker; its writable, and sending streams, transfer safely. So the page reads a
// receiver's frames itself and posts each to the worker over a port of its own, where the worker
// turns the port back into the readable its transform pipes from. One message per frame: a
// transferred stream in its place would have posted each frame and asked for the next one back.

/** What the port carries besides frames: the end of the receiver's stream, or its failure. */
type Control = { relay: 'end' } | { relay: 'error'; message: string };
/** What the worker sends back: the reader gave up. */
const CANCEL = 'cancel';

const isControl = (data: unknown): data is Control =>
  typeof data === 'object' && data !== null && 'relay' in data && typeof (data as { relay: unknown }).relay === 'string';

/**
 * The page's end: posts every frame `readable` gives on `port` until it ends, fails or the worker
 * cancels. The engine's own pipe pulls the frames: no script runs per frame but the post.
 */
export function postFrames(readable: ReadableStream, port: MessagePort): void {
  const cancelled = new AbortController();
  port.onmessage = (e: MessageEvent) => {
    if (e.data !== CANCEL) return;
    cancelled.abort();
    port.close();
  };
  const posting = new WritableStream({ write: (frame) => port.postMessage(frame) });
  readable.pipeTo(posting, { signal: cancelled.signal }).then(
    () => port.postMessage({ relay: 'end' } satisfies Control),
    (e: unknown) => {
      // Cancelled by the worker: the port is closed and nobody listens.
      if (!cancelled.signal.aborted) port.postMessage({ relay: 'error', message: e instanceof Error ? e.message : String(e) } satisfies Control);
    },
  );
}

/** The worker's end: the frames posted on `port` as a readable stream; cancelling it tells the page. */
export function framesFrom(port: MessagePort): ReadableStream {
  // A frame still on its way when the stream ended or was cancelled is dropped.
  let open = true;
  const finish = () => {
    open = false;
    port.onmessage = null;
    port.close();
  };
  return new ReadableStream({
    start(controller) {
      port.onmessage = ({ data }: MessageEvent) => {
        if (!open) return;
        if (!isControl(data)) return controller.enqueue(data);
        if (data.relay === 'end') controller.close();
        else controller.error(new Error(data.message));
        finish();
      };
    },
    cancel() {
      port.postMessage(CANCEL);
      finish();
    },
  });
}

/** A decode request whose readable came as a port gets its readable back, before the worker's own handler sees it. */
export function acceptRelayedFrames(scope: Pick<EventTarget, 'addEventListener'>): void {
  scope.addEventListener('message', (e) => {
    const { kind, data } = ((e as MessageEvent).data ?? {}) as { kind?: unknown; data?: { readableStream?: unknown } };
    if (kind === 'decode' && data?.readableStream instanceof MessagePort) data.readableStream = framesFrom(data.readableStream);
  });
}
