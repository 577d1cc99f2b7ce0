// The desktop window's engine (Chromium 102) can crash its renderer when a receiver's own encoded
// streams are transferred to the encryption worker; sending streams transfer safely. The worker is
// handed plain streams instead, which this thread pipes to and from the receiver's: each frame then
// crosses to the worker and back as a posted copy.

export interface EncodedStreams {
  readable: ReadableStream;
  writable: WritableStream;
}

/** Plain streams standing in for `native`: closing, errors and cancelling pass through both ways. */
export function relayStreams(native: EncodedStreams): EncodedStreams {
  const toWorker = new TransformStream();
  const fromWorker = new TransformStream();
  // The pipes carry a failure on to the other side; their own rejection says nothing more.
  native.readable.pipeTo(toWorker.writable).catch(() => {});
  fromWorker.readable.pipeTo(native.writable).catch(() => {});
  return { readable: toWorker.readable, writable: fromWorker.writable };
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
 * Makes every receiver's `createEncodedStreams()` return relayed streams; once, and only in engines
 * without RTCRtpScriptTransform: the older Chromium of the desktop window, whose transfer crashes.
 * Newer engines keep handing their own streams over, without the copies.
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
