import { describe, expect, it } from 'vitest';
import { relayReceiverStreams, relayStreams, type EncodedStreams } from './receiverRelay';

// A receiver's pair: frames it hands out, and what was written back to it (and how that ended).
function nativePair(frames: object[]) {
  const written: object[] = [];
  let ending = 'open';
  let fail: (reason: unknown) => void = () => {};
  let cancelled: unknown = null;
  const readable = new ReadableStream<object>({
    start(c) {
      frames.forEach((f) => c.enqueue(f));
      fail = (reason) => c.error(reason);
    },
    cancel: (reason) => void (cancelled = reason),
  });
  const writable = new WritableStream<object>({
    write: (f) => void written.push(f),
    close: () => void (ending = 'closed'),
    abort: (reason) => void (ending = `aborted: ${String(reason)}`),
  });
  return { streams: { readable, writable }, written, ending: () => ending, cancelled: () => cancelled, fail: (r: unknown) => fail(r) };
}

async function readAll(readable: ReadableStream<object>, count: number) {
  const reader = readable.getReader();
  const got: object[] = [];
  for (let i = 0; i < count; i++) got.push((await reader.read()).value!);
  return { got, reader };
}

describe('relayed encoded streams', () => {
  it('hand over the same frames in order both ways, and closing reaches the receiver', async () => {
    const frames = [{ n: 1 }, { n: 2 }, { n: 3 }];
    const native = nativePair(frames);
    const relay = relayStreams(native.streams);
    // Only the readable stands in; the receiver's own writable transfers safely.
    expect(relay.readable).not.toBe(native.streams.readable);
    expect(relay.writable).toBe(native.streams.writable);

    const { got } = await readAll(relay.readable, 3);
    expect(got).toEqual(frames);
    expect(got[0]).toBe(frames[0]);

    const writer = relay.writable.getWriter();
    for (const f of got) await writer.write(f);
    await writer.close();
    await expect.poll(native.ending).toBe('closed');
    expect(native.written).toEqual(frames);
  });

  it('pass a receiver error on to the reader, and the writer giving up on to the receiver', async () => {
    const native = nativePair([{ n: 1 }]);
    const relay = relayStreams(native.streams);
    const { reader } = await readAll(relay.readable, 1);
    native.fail(new Error('track ended'));
    await expect(reader.read()).rejects.toThrow('track ended');

    await relay.writable.abort('left the room');
    await expect.poll(native.ending).toBe('aborted: left the room');
  });

  it('pass the reader cancelling on to the receiver', async () => {
    const native = nativePair([{ n: 1 }, { n: 2 }]);
    const relay = relayStreams(native.streams);
    const { reader } = await readAll(relay.readable, 1);
    await reader.cancel('track gone');
    await expect.poll(native.cancelled).toBe('track gone');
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
    expect(streams.readable).toBeInstanceOf(ReadableStream);
    expect(streams.writable).toBeInstanceOf(WritableStream);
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
