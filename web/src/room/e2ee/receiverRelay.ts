import { postFrames } from './relayedFrames';

// See relayedFrames: the window's engine cannot hand a receiver's own readable to the worker.

export interface EncodedStreams {
  readable: ReadableStream;
  writable: WritableStream;
}

/** What the worker is handed for a receiver: a port carrying its frames in place of its readable, and its own writable. */
export interface RelayedStreams {
  readable: MessagePort;
  writable: WritableStream;
}

export function relayStreams(native: EncodedStreams): RelayedStreams {
  const { port1, port2 } = new MessageChannel();
  postFrames(native.readable, port1);
  return { readable: port2, writable: native.writable };
}

interface ReceiverPrototype {
  createEncodedStreams?(): EncodedStreams | RelayedStreams;
  [relayed]?: true;
}
const relayed = Symbol('receiverRelay');

/** The webview's constructors the relay looks at. */
export interface MediaScope {
  RTCRtpReceiver?: { prototype: object };
  RTCRtpScriptTransform?: unknown;
}

/**
 * Makes every receiver's `createEncodedStreams()` hand its frames over a port; once, and only in
 * engines without RTCRtpScriptTransform: the older Chromium of the desktop window, whose transfer
 * crashes. Newer engines keep handing their own streams over, without the copies. The worker must
 * be the one of `e2eeWorker`, which takes the port.
 */
export function relayReceiverStreams(scope: MediaScope): void {
  if (scope.RTCRtpScriptTransform !== undefined) return;
  const proto = scope.RTCRtpReceiver?.prototype as ReceiverPrototype | undefined;
  const create = proto?.createEncodedStreams;
  if (!proto || !create || proto[relayed]) return;
  proto.createEncodedStreams = function (this: unknown) {
    return relayStreams(create.call(this) as EncodedStreams);
  };
  proto[relayed] = true;
}
