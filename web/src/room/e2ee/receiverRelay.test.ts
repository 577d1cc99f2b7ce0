import { describe, expect, it } from 'vitest';
import { relayReceiverStreams, relayStreams, type EncodedStreams } from './receiverRelay';
import { acceptRelayedFrames } from './relayedFrames';

// A receiver's pair: frames it hands out, and what was written back to it (and how that ended).
function nativePair(frames: object[]) {
  const written: object[] = [];
  let ending = 'open';
  let fail: (reason: unknown) => void = () => {};
  let end: () => void = () => {};
  let cancelled: unknown = null;
  const readable = new ReadableStream<object>({
    start(c) {
      frames.forEach((f) => c.enqueue(f));
      fail = (reason) => c.error(reason);
      end = () => c.close();
    },
    cancel: (reason) => void (cancelled = reason),
  });
  const writable = new WritableStream<object>({
    write: (f) => void written.push(f),
    close: () => void (ending = 'closed'),
    abort: (reason) => void (ending = `aborted: ${String(reason)}`),
  });
  return { streams: { readable, writable }, written, ending: () => ending, cancelled: () => cancelled, fail: (r: unknown) => fail(r), end: () => end() };
}

async function readAll(readable: ReadableStream<object>, count: number) {
  const reader = readable.getReader();
  const got: object[] = [];
  for (let i = 0; i < count; i++) got.push((await reader.read()).value!);
  return { got, reader };
}

// The page's end and the worker's, joined as they are in the window: the worker's listener turns
// the port the page posted in a decode request back into a readable.
function relayedToWorker(native: ReturnType<typeof nativePair>) {
  const relay = relayStreams(native.streams);
  const worker = new EventTarget();
  acceptRelayedFrames(worker);
  const request = { kind: 'decode', data: { readableStream: relay.readable as unknown, writableStream: relay.writable } };
  worker.dispatchEvent(new MessageEvent('message', { data: request }));
  return { relay, readable: request.data.readableStream as ReadableStream<object> };
}

describe('relayed receiver frames', () => {
  it('reach the worker in order over a port, the end of the stream too; its writes go to the receiver itself', async () => {
    const frames = [{ n: 1 }, { n: 2 }, { n: 3 }];
    const native = nativePair(frames);
    const { relay, readable } = relayedToWorker(native);
    expect(relay.readable).toBeInstanceOf(MessagePort);
    // Only the readable stands in; the receiver's own writable transfers safely.
    expect(relay.writable).toBe(native.streams.writable);
    expect(readable).toBeInstanceOf(ReadableStream);

    const { got, reader } = await readAll(readable, 3);
    expect(got).toEqual(frames);
    native.end();
    await expect(reader.read()).resolves.toEqual({ done: true, value: undefined });
  });

  it('pass a receiver error on to the reader', async () => {
    const native = nativePair([{ n: 1 }]);
    const { readable } = relayedToWorker(native);
    const { reader } = await readAll(readable, 1);
    native.fail(new Error('track ended'));
    await expect(reader.read()).rejects.toThrow('track ended');
  });

  it('pass the worker cancelling on to the receiver', async () => {
    const native = nativePair([{ n: 1 }, { n: 2 }]);
    const { readable } = relayedToWorker(native);
    const { reader } = await readAll(readable, 1);
    await reader.cancel('track gone');
    await expect.poll(native.cancelled).not.toBe(null);
  });

  it('leave every other message of the worker as it was', () => {
    const worker = new EventTarget();
    acceptRelayedFrames(worker);
    const stream = new ReadableStream();
    const messages = [
      { kind: 'decode', data: { readableStream: stream } },
      { kind: 'encode', data: { readableStream: new MessageChannel().port1 } },
      { kind: 'init', data: {} },
      null,
    ];
    const before = messages.map((m) => m?.data?.readableStream);
    for (const data of messages) worker.dispatchEvent(new MessageEvent('message', { data }));
    expect(messages.map((m) => m?.data?.readableStream)).toEqual(before);
  });
});

describe('relayReceiverStreams', () => {
  const receiverClass = () => {
    const calls: unknown[] = [];
    class Receiver {
      createEncodedStreams(this: Receiver): EncodedStreams {
        calls.push(this);
        return nativePair([]).streams;
      }
    }
    return { Receiver, calls };
  };

  it("wraps a receiver's own streams, once however often it is asked", () => {
    const { Receiver, calls } = receiverClass();
    const own = Receiver.prototype.createEncodedStreams;
    relayReceiverStreams({ RTCRtpReceiver: Receiver });
    const wrapped = Receiver.prototype.createEncodedStreams;
    expect(wrapped).not.toBe(own);
    relayReceiverStreams({ RTCRtpReceiver: Receiver });
    expect(Receiver.prototype.createEncodedStreams).toBe(wrapped);

    const receiver = new Receiver();
    const streams = receiver.createEncodedStreams();
    expect(calls).toEqual([receiver]);
    expect(streams.readable).toBeInstanceOf(MessagePort);
    expect(streams.writable).toBeInstanceOf(WritableStream);
    (streams.readable as unknown as MessagePort).close();
  });

  it('leaves engines with script transforms, without encoded streams or without receivers alone', () => {
    const { Receiver } = receiverClass();
    const own = Receiver.prototype.createEncodedStreams;
    relayReceiverStreams({ RTCRtpReceiver: Receiver, RTCRtpScriptTransform: class {} });
    expect(Receiver.prototype.createEncodedStreams).toBe(own);
    class Bare {}
    relayReceiverStreams({ RTCRtpReceiver: Bare });
    expect(Object.getOwnPropertyNames(Bare.prototype)).toEqual(['constructor']);
    expect(() => relayReceiverStreams({})).not.toThrow();
  });
});
