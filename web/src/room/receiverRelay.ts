// The desktop window's engine (Chromium 102) crashes its renderer when a receiver's own readable
// encoded stream is transferred to the encryption worker; its writable, and sending streams,
// transfer safely. The worker is handed a plain readable instead, which this thread fills from
// the receiver's: each received frame then crosses to the worker as a posted copy, and the worker
// writes it back into the receiver's own writable directly.

export interface EncodedStreams {
  readable: ReadableStream;
  writable: WritableStream;
}

/**
 * A plain readable standing in for `native`'s, fed from its reader one frame per pull (no pipe,
 * no queue of its own beyond the frame asked for); errors reach the reader, cancelling reaches the
 * receiver. The writable is the receiver's own.
 */
export function relayStreams(native: EncodedStreams): EncodedStreams {
  const reader = native.readable.getReader();
  const readable = new ReadableStream(
    {
      async pull(controller) {
        const { done, value } = await reader.read();
        if (done) controller.close();
        else controller.enqueue(value);
      },
      cancel: (reason) => reader.cancel(reason),
    },
    { highWaterMark: 0 },
  );
  return { readable, writable: native.writable };
}

interface ReceiverPrototype {
  createEncodedStreams?(): EncodedStreams;
  [relayed]?: true;
}
const relayed = Symbol('receiverRelay');

/** The webview's constructors the relay looks at. */
export interface MediaScope {
  RTCRtpReceiver?: { prototype: object };
  RTCRtpScriptTransform?: unknown;
}

/**
 * Makes every receiver's `createEncodedStreams()` return a relayed readable; once, and only in
 * engines without RTCRtpScriptTransform: the older Chromium of the desktop window, whose transfer
 * crashes. Newer engines keep handing their own streams over, without the copies.
 */
export function relayReceiverStreams(scope: MediaScope): void {
  if (scope.RTCRtpScriptTransform !== undefined) return;
  const proto = scope.RTCRtpReceiver?.prototype as ReceiverPrototype | undefined;
  const create = proto?.createEncodedStreams;
  if (!proto || !create || proto[relayed]) return;
  proto.createEncodedStreams = function (this: unknown) {
    return relayStreams(create.call(this));
  };
  proto[relayed] = true;
}
