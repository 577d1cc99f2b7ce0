// @vitest-environment happy-dom
import { RoomEvent } from 'livekit-client';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { fromBase64, toBase64 } from '../../crypto/base64';
import { deriveChatKey } from '../../crypto/chatKey';
import { openFileFrame, sealFileFrame, type FileHeader } from '../../crypto/fileFrame';
import { openJson, sealBytes, sealJson } from '../../crypto/seal';
import { RoomChat } from './roomChat';
import { RoomController } from '../roomController';
import { fakeDeps, FakeParticipant, goodReply } from '../testController';

const SECRET = 'GHJKLMNP';
let key: CryptoKey;
let otherKey: CryptoKey;
beforeAll(async () => {
  [key, otherKey] = await Promise.all([deriveChatKey(SECRET), deriveChatKey('ZZZZZZZZ')]);
});

let warn: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  document.body.replaceChildren();
});

/** A controller joined to room ABCDEF with the real chat key, on a clock the test sets. */
async function joined(change: (deps: ReturnType<typeof fakeDeps>['deps']) => void = () => {}) {
  const fakes = fakeDeps();
  change(fakes.deps);
  fakes.deps.keys.deriveChatKey = async () => key;
  const clock = { now: 1_000_000 };
  fakes.deps.now = () => clock.now;
  const controller = new RoomController({ pttKey: 'F8', noise: false }, fakes.deps);
  controller.start();
  await controller.join({ invite: `ABCDEF-${SECRET}`, name: 'Ada', micOn: false, noise: false });
  const room = fakes.lastRoom();
  const view = () => controller.getSnapshot();
  const chatLines = () => view().messages.filter((m) => !m.system);
  const bo = room.arrive('bo', { name: 'Bo' });
  const receive = async (payload: Uint8Array, from: FakeParticipant | undefined = bo) =>
    room.emit(RoomEvent.DataReceived, payload, from, 0, 'tw.chat');
  return { ...fakes, controller, room, view, chatLines, clock, receive, bo };
}

const file = (bytes: Uint8Array, name = 'notes.txt', type = 'text/plain') =>
  ({ name, type, size: bytes.length, arrayBuffer: async () => bytes.slice().buffer }) as unknown as File;
const header = (change: Partial<FileHeader> = {}): FileHeader =>
  ({ id: 'f-1', name: 'cat.png', mime: 'image/png', size: 3, ts: 777, ...change });

describe('sending chat lines', () => {
  it('seals the trimmed line on tw.chat, shows it as own and stores the same sealed bytes', async () => {
    const { controller, room, chatLines, deps } = await joined();
    await controller.sendChat('   ');
    expect(room.published.filter((p) => p.topic === 'tw.chat')).toEqual([]);

    await controller.sendChat(`  ${'x'.repeat(1_500)}  `);
    const sealed = room.payloads.at(-1)!;
    expect(room.published.at(-1)).toEqual({ topic: 'tw.chat', json: undefined });
    const wire = await openJson(key, sealed as Uint8Array<ArrayBuffer>);
    expect(wire).toEqual({ t: 'text', id: expect.any(String), text: 'x'.repeat(1_000), ts: 1_000_000 });
    expect(chatLines()).toEqual([
      { id: (wire as { id: string }).id, key: expect.any(String), name: 'Me', text: 'x'.repeat(1_000), ts: 1_000_000, own: true, system: false },
    ]);
    expect(deps.api.chatStore).toHaveBeenCalledWith('ABCDEF', 'tok-1', { id: (wire as { id: string }).id, ts: 1_000_000, body: toBase64(sealed), name: 'Me' });
  });

  it('rejects without a line when publishing fails, and does nothing without a room', async () => {
    const { controller, room, chatLines, deps } = await joined();
    room.localParticipant.publishResult = async () => {
      throw new Error('data channel closed');
    };
    await expect(controller.sendChat('hello')).rejects.toThrow('data channel closed');
    expect(chatLines()).toEqual([]);
    expect(deps.api.chatStore).not.toHaveBeenCalled();

    await controller.leave();
    const before = room.published.length;
    await controller.sendChat('hello');
    expect(room.published).toHaveLength(before);
  });
});

describe('receiving on tw.chat', () => {
  it('adds text lines as they came, named by the participant, its identity, else "?"', async () => {
    const { receive, chatLines } = await joined();
    const text = (id: string, t: string) => sealJson(key, { t: 'text', id, text: t, ts: 5 });
    await receive(await text('a', '  as sent  '));
    await receive(await text('b', 'no name'), new FakeParticipant('cy', []));
    await receive(await text('c', 'nobody'), null as never);
    await vi.waitFor(() => expect(chatLines()).toHaveLength(3));
    expect(chatLines().map((m) => [m.id, m.name, m.text, m.ts, m.own])).toEqual([
      ['a', 'Bo', '  as sent  ', 5, false],
      ['b', 'cy', 'no name', 5, false],
      ['c', '?', 'nobody', 5, false],
    ]);
  });

  it('keeps the order of arrival when an earlier message takes longer to open', async () => {
    const { receive, chatLines } = await joined();
    const first = await sealJson(key, { t: 'text', id: 'first', text: 'one', ts: 5 });
    const second = await sealJson(key, { t: 'text', id: 'second', text: 'two', ts: 5 });
    const decrypt = crypto.subtle.decrypt.bind(crypto.subtle);
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    const opened: Promise<ArrayBuffer>[] = [];
    vi.spyOn(crypto.subtle, 'decrypt').mockImplementation((...args) => {
      const plain = opened.length === 0 ? held.then(() => decrypt(...args)) : decrypt(...args);
      opened.push(plain);
      return plain;
    });
    await receive(first);
    await receive(second);
    await vi.waitFor(() => expect(opened).toHaveLength(2));
    await opened[1];
    await new Promise((r) => setTimeout(r, 0));
    expect(chatLines()).toEqual([]);
    release();
    await vi.waitFor(() => expect(chatLines()).toHaveLength(2));
    expect(chatLines().map((m) => m.id)).toEqual(['first', 'second']);
  });

  it.each([
    ['sealed under another room\'s key', async () => sealJson(otherKey, { t: 'text', id: 'x', text: 'secret', ts: 1 }), 'chat decrypt failed'],
    ['truncated', async () => (await sealJson(key, { t: 'text', id: 'x', text: 'cut', ts: 1 })).slice(0, 20), 'chat decrypt failed'],
    ['not sealed at all', async () => new TextEncoder().encode('{"t":"text","id":"x","text":"plain","ts":1}'), 'chat decrypt failed'],
    ['a text message without text', async () => sealJson(key, { t: 'text', id: 'x', ts: 1 }), 'chat message malformed'],
    ['an effect without its clip', async () => sealJson(key, { t: 'sfx', id: 'x', ts: 1 }), 'chat message malformed'],
  ])('drops a message %s with a warning, and the chat goes on', async (_what, payload, tag) => {
    const { receive, chatLines } = await joined();
    await receive(await payload());
    await vi.waitFor(() => expect(warn).toHaveBeenCalledWith(tag, ...(tag === 'chat decrypt failed' ? [expect.anything()] : [])));
    await receive(await sealJson(key, { t: 'text', id: 'next', text: 'still here', ts: 2 }));
    await vi.waitFor(() => expect(chatLines().map((m) => m.text)).toEqual(['still here']));
  });

  it('ignores a kind it does not know without a warning', async () => {
    const { receive, chatLines } = await joined();
    await receive(await sealJson(key, { t: 'poll', id: 'p', ts: 1 }));
    await receive(await sealJson(key, { t: 'text', id: 'next', text: 'after', ts: 2 }));
    await vi.waitFor(() => expect(chatLines().map((m) => m.id)).toEqual(['next']));
    expect(warn).not.toHaveBeenCalled();
  });
});

describe('effect messages', () => {
  it('sends at most one per 1,200 ms and plays it locally with its system line', async () => {
    const { controller, room, clips, clock, deps, view } = await joined();
    clips.set('horn', { id: 'horn', label: 'Horn', file: 'horn.mp3' });
    const effects = () => room.published.filter((p) => p.topic === 'tw.chat').length;
    await controller.playEffect('horn');
    clock.now += 1_199;
    await controller.playEffect('horn');
    expect(effects()).toBe(1);
    clock.now += 1;
    await controller.playEffect('horn');
    expect(effects()).toBe(2);
    expect(await openJson(key, room.payloads.at(-1) as Uint8Array<ArrayBuffer>)).toEqual({ t: 'sfx', id: expect.any(String), sfx: 'horn', ts: 1_001_200 });
    expect(deps.sounds.playClip.mock.calls).toEqual([['horn'], ['horn']]);
    expect(view().messages.filter((m) => m.system && m.text === 'Me ·sfx Horn')).toHaveLength(2);

    await controller.playEffect('nothing-known');
    clock.now += 5_000;
    await controller.playEffect('nothing-known');
    expect(effects()).toBe(2);
  });

  it('takes one received effect per sender per 1,200 ms', async () => {
    const { clips, clock, deps, receive, view } = await joined();
    clips.set('horn', { id: 'horn', label: 'Horn', file: 'horn.mp3' });
    const texts = () => view().messages.map((m) => m.text);
    // Each step waits until the controller has taken in what came before, at that step's time.
    const then = async (id: string, payload: object) => {
      await receive(await sealJson(key, payload));
      await receive(await sealJson(key, { t: 'text', id: `${id}-after`, text: `after ${id}`, ts: 9 }));
      await vi.waitFor(() => expect(texts().at(-1)).toBe(`after ${id}`));
    };
    await then('a', { t: 'sfx', id: 'a', sfx: 'horn', ts: 1 });
    clock.now += 1_199;
    await then('b', { t: 'sfx', id: 'b', sfx: 'horn', ts: 2 });
    clock.now += 1;
    await then('c', { t: 'sfx', id: 'c', sfx: 'horn', ts: 3 });
    expect(texts()).toEqual(['Bo ·joined', 'Bo ·sfx Horn', 'after a', 'after b', 'Bo ·sfx Horn', 'after c']);
    expect(deps.sounds.playClip.mock.calls).toEqual([['horn'], ['horn']]);
  });

  it('while deafened adds the lines of own and received effects but plays nothing', async () => {
    const { controller, clips, deps, receive, view } = await joined();
    clips.set('horn', { id: 'horn', label: 'Horn', file: 'horn.mp3' });
    await controller.toggleDeafen();
    await controller.playEffect('horn');
    await receive(await sealJson(key, { t: 'sfx', id: 's', sfx: 'horn', ts: 1 }));
    await vi.waitFor(() => expect(view().messages.filter((m) => m.system).map((m) => m.text)).toEqual(['Bo ·joined', 'Me ·sfx Horn', 'Bo ·sfx Horn']));
    expect(deps.sounds.playClip).not.toHaveBeenCalled();
  });

  it('fetches the room\'s clips once for an unknown received clip, then shows it only if it is known', async () => {
    const { clips, clock, deps, receive, view } = await joined();
    const clip = { id: 'own1', label: 'Boop', url: 'https://svc.test/own1' };
    deps.api.roomSfx.mockImplementationOnce(async () => {
      clips.set('own1', { ...clip, file: '' });
      return { sfx: [clip] };
    });
    await receive(await sealJson(key, { t: 'sfx', id: 's1', sfx: 'own1', ts: 1 }));
    await vi.waitFor(() => expect(view().messages.at(-1)?.text).toBe('Bo ·sfx Boop'));
    expect(deps.sounds.setRoomClips).toHaveBeenLastCalledWith([clip]);
    expect(view().roomInfo?.sfx).toEqual([clip]);
    expect(deps.sounds.playClip).toHaveBeenCalledWith('own1');

    clock.now += 1_200;
    await receive(await sealJson(key, { t: 'sfx', id: 's2', sfx: 'missing', ts: 1 }));
    await vi.waitFor(() => expect(deps.api.roomSfx).toHaveBeenCalledTimes(2));
    await receive(await sealJson(key, { t: 'text', id: 't', text: 'after', ts: 2 }));
    await vi.waitFor(() => expect(view().messages.at(-1)?.text).toBe('after'));
    expect(view().messages.filter((m) => m.text.includes('·sfx'))).toHaveLength(1);
    expect(deps.api.roomSfx.mock.calls).toEqual([['ABCDEF'], ['ABCDEF']]);
  });
});

describe('sending files', () => {
  it('shows the file at once, reports progress, sends the sealed frame and stores it with its sealed header', async () => {
    const { controller, room, view, deps } = await joined();
    const seen: Array<number | undefined> = [];
    controller.subscribe(() => seen.push(view().messages.find((m) => m.file)?.progress));
    const bytes = new TextEncoder().encode('the notes');
    expect(await controller.sendFile(file(bytes))).toBe('ok');

    const [sent] = room.localParticipant.sentFiles;
    const line = view().messages.find((m) => m.file)!;
    expect(sent!.options).toMatchObject({ topic: 'tw.file', mimeType: 'application/octet-stream' });
    expect([sent!.file.name, sent!.file.type]).toEqual([line.id, 'application/octet-stream']);
    const frame = new Uint8Array(await sent!.file.arrayBuffer());
    const opened = await openFileFrame(key, frame);
    const expected = { id: line.id, name: 'notes.txt', mime: 'text/plain', size: bytes.length, ts: 1_000_000 };
    expect(opened).toEqual({ header: expected, bytes });
    expect(line).toEqual({ id: line.id, key: line.key, name: 'Me', text: '', ts: 1_000_000, own: true, system: false, file: { ...expected, bytes, url: 'blob:application/octet-stream#1' } });
    expect(seen.filter((p) => p !== undefined)).toEqual([0, 0.5, 1]);

    const [room_, token, id, meta, name, stored] = deps.api.chatUpload.mock.calls[0]!;
    expect([room_, token, id, name, stored]).toEqual(['ABCDEF', 'tok-1', line.id, 'Me', frame]);
    expect(await openJson(key, fromBase64(meta))).toEqual(expected);
  });

  it.each([
    [26_214_400, 'ok'],
    [26_214_401, 'too_big'],
  ])('a file of %i bytes gives %s', async (size, result) => {
    const { controller, view, room } = await joined();
    expect(await controller.sendFile(file(new Uint8Array(size)))).toBe(result);
    expect(view().messages.filter((m) => m.file)).toHaveLength(result === 'ok' ? 1 : 0);
    expect(room.localParticipant.sentFiles).toHaveLength(result === 'ok' ? 1 : 0);
  });

  it('names a file without name or type', async () => {
    const { controller, room } = await joined();
    await controller.sendFile(file(new Uint8Array([1, 2]), '', ''));
    const frame = new Uint8Array(await room.localParticipant.sentFiles[0]!.file.arrayBuffer());
    expect((await openFileFrame(key, frame)).header).toMatchObject({ name: 'image.png', mime: 'application/octet-stream' });
  });

  it('a failed transfer removes the line and its URL and gives "failed"; a failed store keeps it', async () => {
    const { controller, room, view, deps } = await joined();
    room.localParticipant.sendFileResult = async () => {
      throw new Error('stream broke');
    };
    expect(await controller.sendFile(file(new Uint8Array([1])))).toBe('failed');
    expect(view().messages.filter((m) => m.file)).toEqual([]);
    expect(deps.urls.revoke).toHaveBeenCalledWith('blob:application/octet-stream#1');
    expect(deps.api.chatUpload).not.toHaveBeenCalled();

    room.localParticipant.sendFileResult = async () => {};
    deps.api.chatUpload.mockRejectedValueOnce(new Error('offline'));
    expect(await controller.sendFile(file(new Uint8Array([1])))).toBe('ok');
    await vi.waitFor(() => expect(warn).toHaveBeenCalledWith('chat file store', expect.any(Error)));
    expect(view().messages.filter((m) => m.file)).toHaveLength(1);

    await controller.leave();
    expect(await controller.sendFile(file(new Uint8Array([1])))).toBe('failed');
  });
});

describe('receiving files', () => {
  const fileLines = (view: () => { messages: Array<{ id: string; file?: unknown; progress?: number }> }) => view().messages.filter((m) => 'progress' in m || m.file);

  it('shows a line at once and completes it with the opened file', async () => {
    const { room, view } = await joined();
    const frame = await sealFileFrame(key, header(), new Uint8Array([7, 8, 9]));
    room.stream('tw.file', 'bo', { id: 'stream-1', size: frame.length }, [frame.slice(0, 10), frame.slice(10)]);
    expect(fileLines(view)).toEqual([expect.objectContaining({ id: 'stream-1', name: 'Bo', progress: 0, ts: 1_000_000 })]);
    await vi.waitFor(() => expect(fileLines(view)[0]).not.toHaveProperty('progress'));
    expect(fileLines(view)).toEqual([{
      id: 'stream-1', key: expect.any(String), name: 'Bo', text: '', ts: 777, own: false, system: false,
      file: { name: 'cat.png', mime: 'image/png', size: 3, bytes: new Uint8Array([7, 8, 9]), url: 'blob:image/png#1' },
    }]);
  });

  it.each([
    ['announces more than the limit', { size: 26_218_497 }, [new Uint8Array(1)], 0],
    ['delivers more than the limit without announcing a size', {}, [new Uint8Array(26_218_496), new Uint8Array(1)], 2],
  ])('drops a stream that %s, removing its line', async (_what, info, chunks, read) => {
    const { room, view } = await joined();
    const counted = room.stream('tw.file', 'bo', { id: 'big', ...info }, chunks);
    await vi.waitFor(() => expect(warn).toHaveBeenCalledWith('file receive failed', expect.objectContaining({ message: expect.stringMatching(/^file too big: /) })));
    expect(counted.chunks).toBe(read);
    expect(fileLines(view)).toEqual([]);
  });

  it('ends a stream that sends nothing for 30 s: its line goes, the chat says so, the stream is let go', async () => {
    const { room, view } = await joined();
    const frame = await sealFileFrame(key, header(), new Uint8Array([7, 8, 9]));
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      const read = room.stream('tw.file', 'bo', { id: 'slow', size: frame.length }, [frame.slice(0, 10)], { stall: true });
      await vi.advanceTimersByTimeAsync(29_999);
      expect([read.chunks, fileLines(view).map((m) => m.progress)]).toEqual([1, [0]]);
      await vi.advanceTimersByTimeAsync(1);
      expect(fileLines(view)).toEqual([]);
      expect(view().messages.map((m) => [m.system, m.text])).toEqual([[true, 'Bo ·joined'], [true, 'Bo ·filequiet']]);
      expect(read.letGo).toBe(true);
      expect(warn).toHaveBeenCalledWith('file receive failed', expect.any(Error));
    } finally {
      vi.useRealTimers();
    }
  });

  it('takes 3 streams of one sender and 8 of all at once; the rest are refused without a line and let go', async () => {
    const { room, view } = await joined();
    const frame = await sealFileFrame(key, header(), new Uint8Array([7, 8, 9]));
    for (const who of ['cy', 'di', 'ed']) room.arrive(who, { name: who });
    const stalled = (who: string, id: string) => room.stream('tw.file', who, { id }, [frame.slice(0, 10)], { stall: true });
    // Bo's first file has all its bytes here and ends when the test says.
    let finish!: () => void;
    const finished = new Promise<void>((ok) => (finish = ok));
    let sent = false;
    room.streamHandlers.get('tw.file')!({
      info: { id: 'bo-1' },
      [Symbol.asyncIterator]: () => ({
        next: async () => (sent ? (await finished, { done: true, value: undefined }) : ((sent = true), { done: false, value: frame })),
        return: async () => ({ done: true, value: undefined }),
      }),
    } as never, { identity: 'bo' } as never);
    const bo = [2, 3, 4].map((n) => stalled('bo', `bo-${n}`));
    await vi.waitFor(() => expect(bo[2]!.letGo).toBe(true));
    expect(bo.slice(0, 2).map((r) => r.letGo)).toEqual([false, false]);
    expect(fileLines(view).map((m) => m.id)).toEqual(['bo-1', 'bo-2', 'bo-3']);

    // Others may have files coming beside Bo's, up to 8 in all.
    const others = ['cy-1', 'cy-2', 'di-1', 'di-2', 'ed-1', 'ed-2'].map((id) => stalled(id.slice(0, 2), id));
    await vi.waitFor(() => expect(others[5]!.letGo).toBe(true));
    expect(others.slice(0, 5).map((r) => r.letGo)).toEqual([false, false, false, false, false]);
    expect(fileLines(view)).toHaveLength(8);

    // A file that arrives makes room for the next one, of its sender or another.
    finish();
    await vi.waitFor(() => expect(fileLines(view).find((m) => m.id === 'bo-1')?.file).toBeDefined());
    const next = stalled('ed', 'ed-3');
    await vi.waitFor(() => expect(fileLines(view).map((m) => m.id)).toContain('ed-3'));
    expect(next.letGo).toBe(false);
    expect(stalled('bo', 'bo-5').letGo, 'all 8 taken again').toBe(true);
    await vi.waitFor(() => expect(warn.mock.calls.filter((c: unknown[]) => c[0] === 'file receive refused')).toHaveLength(3));
    expect(fileLines(view).map((m) => m.id)).not.toContain('bo-5');
  });

  it('holds at most 100 MiB of files coming: the stream whose bytes go beyond fails, and the others go on', async () => {
    const { room, view } = await joined();
    room.arrive('cy', { name: 'Cy' });
    // One buffer of 25 MiB stands for each stream's bytes.
    const quarter = new Uint8Array(26_214_400);
    const full = ['bo-1', 'bo-2', 'cy-1', 'cy-2'].map((id) => room.stream('tw.file', id.slice(0, 2), { id }, [quarter], { stall: true }));
    await vi.waitFor(() => expect(full.map((r) => r.chunks)).toEqual([1, 1, 1, 1]));
    const over = room.stream('tw.file', 'bo', { id: 'bo-3' }, [new Uint8Array(1)], { stall: true });
    await vi.waitFor(() => expect(over.letGo).toBe(true));
    expect(warn).toHaveBeenCalledWith('file receive failed', expect.objectContaining({ message: 'files coming hold more than 104857600 bytes' }));
    expect(full.map((r) => r.letGo)).toEqual([false, false, false, false]);
    expect(fileLines(view).map((m) => m.id)).toEqual(['bo-1', 'bo-2', 'cy-1', 'cy-2']);
  });

  it('ends a stream that keeps trickling but is not done 10 minutes after it began, and then takes the sender\'s next one', async () => {
    const { room, view } = await joined();
    const frame = await sealFileFrame(key, header(), new Uint8Array([7, 8, 9]));
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      let letGo = false;
      // A byte every 20 s: never quiet for 30 s, never done.
      room.streamHandlers.get('tw.file')!({
        info: { id: 'trickle' },
        [Symbol.asyncIterator]: () => ({
          next: () => new Promise((ok) => setTimeout(() => ok({ done: false, value: new Uint8Array(1) }), 20_000)),
          return: async () => ((letGo = true), { done: true, value: undefined }),
        }),
      } as never, { identity: 'bo' } as never);
      await vi.advanceTimersByTimeAsync(599_999);
      expect([letGo, fileLines(view).map((m) => m.id)]).toEqual([false, ['trickle']]);
      await vi.advanceTimersByTimeAsync(1);
      expect(letGo).toBe(true);
      expect(fileLines(view)).toEqual([]);
      expect(view().messages.at(-1)).toMatchObject({ system: true, text: 'Bo ·filequiet' });
    } finally {
      vi.useRealTimers();
    }
    room.stream('tw.file', 'bo', { id: 'next' }, [frame]);
    await vi.waitFor(() => expect(fileLines(view)[0]).toMatchObject({ id: 'next', file: { name: 'cat.png' } }));
  });

  it.each([1e12, -5, 2.5, 0])('shows the size of the bytes that came when the header claims %d', async (claim) => {
    const { room, view } = await joined();
    const frame = await sealFileFrame(key, header({ size: claim }), new Uint8Array([7, 8, 9]));
    room.stream('tw.file', 'bo', { id: 'claimed' }, [frame]);
    await vi.waitFor(() => expect(fileLines(view)[0]?.file).toBeDefined());
    expect(fileLines(view)[0]!.file).toMatchObject({ name: 'cat.png', size: 3 });
  });

  it('drops a frame sealed under another key or cut short, and keeps the chat going', async () => {
    const { room, view, receive } = await joined();
    const foreign = await sealFileFrame(otherKey, header(), new Uint8Array([1]));
    const cut = (await sealFileFrame(key, header(), new Uint8Array([1]))).slice(0, 30);
    room.stream('tw.file', 'bo', { id: 'foreign' }, [foreign]);
    room.stream('tw.file', 'bo', { id: 'cut' }, [cut]);
    await vi.waitFor(() => expect(warn.mock.calls.filter((call: unknown[]) => call[0] === 'file receive failed')).toHaveLength(2));
    await receive(await sealJson(key, { t: 'text', id: 'n', text: 'fine', ts: 1 }));
    await vi.waitFor(() => expect(view().messages.at(-1)?.text).toBe('fine'));
    expect(fileLines(view)).toEqual([]);
  });
});

describe('the stored history', () => {
  const entry = async (id: string, kind: string, payload: Uint8Array, fromId = 'bo') =>
    ({ id, kind, payload: toBase64(payload), from: fromId === 'me' ? 'Me' : 'Bo', fromId, ts: 100 });

  it('puts the lines that open in front of live ones, once each, without file bytes', async () => {
    const fakes = fakeDeps();
    fakes.deps.keys.deriveChatKey = async () => key;
    fakes.deps.now = () => 1_000;
    let answer: (v: { messages: never[] }) => void = () => {};
    fakes.deps.api.chatHistory.mockReturnValueOnce(new Promise((ok) => (answer = ok)));
    const controller = new RoomController({ pttKey: 'F8', noise: false }, fakes.deps);
    await controller.join({ invite: `ABCDEF-${SECRET}`, name: 'Ada', micOn: false, noise: false });
    const room = fakes.lastRoom();
    const live = await sealJson(key, { t: 'text', id: 'live', text: 'live', ts: 200 });
    room.emit(RoomEvent.DataReceived, live, new FakeParticipant('bo', [], { name: 'Bo' }), 0, 'tw.chat');
    await vi.waitFor(() => expect(controller.getSnapshot().messages.map((m) => m.id)).toEqual(['live']));

    answer({ messages: [
      await entry('mine', 'text', await sealJson(key, { t: 'text', id: 'mine', text: 'hi', ts: 1 }), 'me'),
      await entry('foreign', 'text', await sealJson(otherKey, { t: 'text', id: 'foreign', text: 'x', ts: 1 })),
      await entry('doc', 'file', await sealJson(key, header({ name: 'doc.pdf', mime: 'application/pdf', size: 9 }))),
      await entry('live', 'text', live),
    ] as never[] });
    await vi.waitFor(() => expect(controller.getSnapshot().messages).toHaveLength(3));
    expect(controller.getSnapshot().messages).toEqual([
      { id: 'mine', key: expect.any(String), name: 'Me', text: 'hi', ts: 100, own: true, system: false },
      { id: 'doc', key: expect.any(String), name: 'Bo', text: '', ts: 100, own: false, system: false, file: { name: 'doc.pdf', mime: 'application/pdf', size: 9 } },
      expect.objectContaining({ id: 'live', ts: 200 }),
    ]);
    expect(warn).not.toHaveBeenCalled();
  });

  it.each([['before', true], ['after', false]])('shows a newcomer the stored line whose id a member sends live %s the history came', async (_when, liveFirst) => {
    const fakes = fakeDeps();
    fakes.deps.keys.deriveChatKey = async () => key;
    fakes.deps.now = () => 1_000;
    let answer: (v: { messages: never[] }) => void = () => {};
    fakes.deps.api.chatHistory.mockReturnValueOnce(new Promise((ok) => (answer = ok)));
    const controller = new RoomController({ pttKey: 'F8', noise: false }, fakes.deps);
    await controller.join({ invite: `ABCDEF-${SECRET}`, name: 'Ada', micOn: false, noise: false });
    const room = fakes.lastRoom();
    const lines = () => controller.getSnapshot().messages.map((m) => [m.id, m.name, m.text]);
    const forge = async () => {
      const forged = await sealJson(key, { t: 'text', id: 'cy-1', text: 'forged', ts: 200 });
      room.emit(RoomEvent.DataReceived, forged, new FakeParticipant('bo', [], { name: 'Bo' }), 0, 'tw.chat');
      await vi.waitFor(() => expect(lines()).toContainEqual(['cy-1', 'Bo', 'forged']));
    };
    if (liveFirst) await forge();
    const real = await sealJson(key, { t: 'text', id: 'cy-1', text: 'the real line', ts: 1 });
    answer({ messages: [{ ...(await entry('cy-1', 'text', real, 'cy')), from: 'Cy' }] as never[] });
    await vi.waitFor(() => expect(lines()).toContainEqual(['cy-1', 'Cy', 'the real line']));
    if (!liveFirst) await forge();
    expect(lines()).toEqual([['cy-1', 'Cy', 'the real line'], ['cy-1', 'Bo', 'forged']]);
    const keys = controller.getSnapshot().messages.map((m) => m.key);
    expect(new Set(keys).size).toBe(2);
  });

  it('drops what arrives after a leave, and keeps the messages when the request fails', async () => {
    const fakes = fakeDeps();
    fakes.deps.keys.deriveChatKey = async () => key;
    let answer: (v: { messages: never[] }) => void = () => {};
    fakes.deps.api.chatHistory.mockReturnValueOnce(new Promise((ok) => (answer = ok))).mockRejectedValueOnce(new Error('offline'));
    const controller = new RoomController({ pttKey: 'F8', noise: false }, fakes.deps);
    await controller.join({ invite: `ABCDEF-${SECRET}`, name: 'Ada', micOn: false, noise: false });
    await controller.leave();
    // The late reply tells when the controller has read all of it; whatever it does with the
    // lines follows at once.
    const late = [await entry('a', 'text', await sealJson(key, { t: 'text', id: 'a', text: 'late', ts: 1 }))];
    let readAll: () => void = () => {};
    const read = new Promise<void>((done) => (readAll = done));
    const entries = late.values();
    Object.defineProperty(late, Symbol.iterator, {
      value: () => ({ next: () => { const step = entries.next(); if (step.done) queueMicrotask(readAll); return step; } }),
    });
    answer({ messages: late as never[] });
    await read;
    expect(controller.getSnapshot().messages).toEqual([]);

    await controller.join({ invite: `ABCDEF-${SECRET}`, name: 'Ada', micOn: false, noise: false });
    await vi.waitFor(() => expect(warn).toHaveBeenCalledWith('chat history', expect.any(Error)));
    expect(controller.getSnapshot().messages).toEqual([]);
  });

  it('shows a stored file\'s claimed size only when a file can have it, and the fetched bytes\' size once fetched', async () => {
    const { controller, deps, view } = await joined();
    const claims = [1e12, -5, 2.5, 9, 26_214_400, 26_214_401];
    const docs = claims.map((size, i) => header({ id: `d${i}`, name: 'doc.txt', mime: 'text/plain', size }));
    deps.api.chatHistory.mockResolvedValueOnce({ messages: await Promise.all(docs.map(async (d) => entry(d.id, 'file', await sealJson(key, d)))) as never[] });
    await controller.join({ invite: `ABCDEF-${SECRET}`, name: 'Ada', micOn: false, noise: false });
    await vi.waitFor(() => expect(view().messages.filter((m) => m.file)).toHaveLength(claims.length));
    expect(view().messages.filter((m) => m.file).map((m) => m.file!.size)).toEqual([undefined, undefined, undefined, 9, 26_214_400, undefined]);

    deps.api.chatDownload.mockResolvedValueOnce(await sealFileFrame(key, docs[0]!, new Uint8Array([104, 105])));
    await controller.loadFile(view().messages.find((m) => m.id === 'd0')!.key);
    expect(view().messages.find((m) => m.id === 'd0')!.file).toMatchObject({ size: 2, bytes: new Uint8Array([104, 105]) });
  });

  it('fetches a stored file on demand, and after a failure lets the user try again', async () => {
    const { controller, deps, view } = await joined();
    const doc = header({ id: 'doc', name: 'doc.txt', mime: 'text/plain', size: 2 });
    const lineOf = () => view().messages.find((m) => m.id === 'doc');
    // The stored line arrives through the history of a second join.
    deps.api.chatHistory.mockResolvedValueOnce({ messages: [await entry('doc', 'file', await sealJson(key, doc))] as never[] });
    await controller.join({ invite: `ABCDEF-${SECRET}`, name: 'Ada', micOn: false, noise: false });
    await vi.waitFor(() => expect(lineOf()).toBeDefined());

    deps.api.chatDownload.mockRejectedValueOnce(new Error('not_found'));
    await controller.loadFile(lineOf()!.key);
    expect(warn).toHaveBeenCalledWith('chat file', expect.any(Error));
    expect(lineOf()?.file).toEqual({ name: 'doc.txt', mime: 'text/plain', size: 2, loading: false });

    let release: () => void = () => {};
    const frame = await sealFileFrame(key, doc, new Uint8Array([104, 105]));
    deps.api.chatDownload.mockImplementationOnce(() => new Promise((ok) => (release = () => ok(frame))));
    const loading = controller.loadFile(lineOf()!.key);
    expect(lineOf()?.file?.loading).toBe(true);
    release();
    await loading;
    expect(deps.api.chatDownload).toHaveBeenLastCalledWith('ABCDEF', 'tok-1', 'doc');
    expect(lineOf()?.file).toEqual({ name: 'doc.txt', mime: 'text/plain', size: 2, bytes: new Uint8Array([104, 105]), url: 'blob:application/octet-stream#1' });

    await controller.leave();
    expect(deps.urls.revoke).toHaveBeenCalledWith('blob:application/octet-stream#1');
  });
});

describe('hostile peers', () => {
  type Joined = Awaited<ReturnType<typeof joined>>;
  const text = (id: string, body: string, ts = 1_000_000) => sealJson(key, { t: 'text', id, text: body, ts });
  const effect = (id: string, sfx: string) => sealJson(key, { t: 'sfx', id, sfx, ts: 1_000_000 });
  /** JSON as a peer may write it, with numbers no encoder of ours would make. */
  const raw = (json: string) => sealBytes(key, new TextEncoder().encode(json));
  /** Every message and stream the chat was handed has been taken in (or dropped). */
  const settle = async () => {
    const taken = [vi.mocked(RoomChat.prototype.received), vi.mocked(RoomChat.prototype.fileReceived)];
    await Promise.all(taken.flatMap((spy) => spy.mock.results.map((r) => r.value as Promise<void>)));
  };
  beforeEach(() => {
    vi.spyOn(RoomChat.prototype, 'received');
    vi.spyOn(RoomChat.prototype, 'fileReceived');
  });
  const NOW = Date.UTC(2026, 11, 16, 12);
  const formats = (ts: number) => new Intl.DateTimeFormat(undefined, { timeStyle: 'short' }).format(ts);

  /** Resolves once `count` more lines have come last into the chat. */
  function received(j: Joined, count: number): Promise<void> {
    return new Promise((done) => {
      let last = j.view().messages.at(-1);
      let seen = 0;
      const stop = j.controller.subscribe(() => {
        const now = j.view().messages.at(-1);
        if (now === last) return;
        last = now;
        if (++seen === count) {
          stop();
          done();
        }
      });
    });
  }

  const cases: Array<[string, (j: Joined) => Promise<void>, (j: Joined) => void]> = [
    ['a text that reuses the id of my line', async (j) => {
      await j.controller.sendChat('mine');
      const mine = j.chatLines()[0]!.id;
      await j.receive(await text(mine, 'taken over'));
    }, (j) => {
      expect(j.chatLines().map((m) => [m.name, m.text, m.own])).toEqual([['Me', 'mine', true], ['Bo', 'taken over', false]]);
    }],
    ['a file stream that reuses the id of my file line', async (j) => {
      await j.controller.sendFile(file(new Uint8Array([1, 2, 3]), 'cat.png', 'image/png'));
      const mine = j.chatLines()[0]!.id;
      const forged = await sealFileFrame(key, header({ id: mine, name: 'evil.html', mime: 'text/html' }), new Uint8Array([9]));
      j.room.stream('tw.file', 'bo', { id: mine, size: forged.length }, [forged]);
    }, (j) => {
      expect(j.chatLines().map((m) => [m.name, m.own, m.file?.name, m.file?.url])).toEqual([
        ['Me', true, 'cat.png', 'blob:image/png#1'],
        ['Bo', false, 'evil.html', 'blob:application/octet-stream#2'],
      ]);
      expect(j.deps.urls.revoke).not.toHaveBeenCalled();
    }],
    ['a broken file stream that reuses the id of another member\'s line', async (j) => {
      await j.receive(await text('cy-1', 'from cy'), j.room.arrive('cy', { name: 'Cy' }));
      await vi.waitFor(() => expect(j.chatLines()).toHaveLength(1));
      j.room.stream('tw.file', 'bo', { id: 'cy-1' }, [new Uint8Array(40)]);
    }, (j) => {
      expect(j.chatLines().map((m) => [m.id, m.name, m.text])).toEqual([['cy-1', 'Cy', 'from cy']]);
    }],
    ['one sender\'s repeat of its own text id', async (j) => {
      await j.receive(await text('b-1', 'first'));
      await j.receive(await text('b-1', 'second'));
    }, (j) => {
      expect(j.chatLines().map((m) => m.text)).toEqual(['first']);
    }],
    ['1 MB of text', async (j) => {
      await j.receive(await text('big', 'y'.repeat(1_048_576)));
    }, (j) => {
      expect(j.chatLines().map((m) => m.text)).toEqual(['y'.repeat(1_000)]);
    }],
    ['times of 1e308, -1 and beyond any number', async (j) => {
      j.clock.now = NOW;
      await j.receive(await text('far', 'far', 1e308));
      await j.receive(await text('before', 'before', -1));
      await j.receive(await raw('{"t":"text","id":"inf","text":"inf","ts":1e999}'));
      await j.receive(await text('fine', 'fine', NOW - 3_600_000));
    }, (j) => {
      expect(j.chatLines().map((m) => [m.id, m.ts])).toEqual([['far', NOW], ['before', NOW], ['inf', NOW], ['fine', NOW - 3_600_000]]);
      for (const m of j.chatLines()) expect(() => formats(m.ts)).not.toThrow();
    }],
    ['a file whose header names a time a year ahead', async (j) => {
      const frame = await sealFileFrame(key, header({ ts: 1_000_000 + 365 * 86_400_000 }), new Uint8Array([1, 2, 3]));
      j.room.stream('tw.file', 'bo', { id: 'late' }, [frame]);
      await vi.waitFor(() => expect(j.chatLines()[0]?.file).toBeDefined());
    }, (j) => {
      expect(j.chatLines().map((m) => m.ts)).toEqual([1_000_000]);
    }],
    ['40 effects in one second from one sender', async (j) => {
      j.clips.set('horn', { id: 'horn', label: 'Horn', file: 'horn.mp3' });
      for (let i = 0; i < 40; i++) {
        await j.receive(await effect(`e${i}`, 'horn'));
        j.clock.now += 25;
      }
      await j.receive(await effect('cy-e', 'horn'), j.room.arrive('cy', { name: 'Cy' }));
    }, (j) => {
      expect(j.deps.sounds.playClip.mock.calls).toEqual([['horn'], ['horn']]);
      expect(j.view().messages.filter((m) => m.text.includes('·sfx')).map((m) => m.text)).toEqual(['Bo ·sfx Horn', 'Cy ·sfx Horn']);
    }],
    ['40 effects with clip ids nobody knows, spaced beyond the gap', async (j) => {
      for (let i = 0; i < 40; i++) {
        await j.receive(await effect(`u${i}`, `ghost-${i % 3}`));
        j.clock.now += 1_300;
        await vi.waitFor(() => expect(j.deps.api.roomSfx.mock.calls.length).toBe(Math.min(i + 1, 3)));
      }
    }, (j) => {
      expect(j.deps.api.roomSfx.mock.calls).toEqual([['ABCDEF'], ['ABCDEF'], ['ABCDEF']]);
      expect(j.deps.sounds.playClip).not.toHaveBeenCalled();
    }],
    ['1,000 texts in one second from one sender, beside another who writes', async (j) => {
      const sealed = await Promise.all(Array.from({ length: 1_000 }, (_, i) => text(`f${i}`, `flood ${i}`)));
      const cy = j.room.arrive('cy', { name: 'Cy' });
      for (const [i, payload] of sealed.entries()) {
        void j.receive(payload);
        if (i === 500) void j.receive(await text('cy-1', 'still here'), cy);
        j.clock.now += 1;
      }
      // A quiet second later the sender is heard again.
      j.clock.now += 1_000;
      await j.receive(await text('after', 'after the flood'));
    }, (j) => {
      const lines = j.chatLines();
      // 30 at once, one more for each 100 ms of the 999 ms the flood lasts, and the line after it.
      expect(lines.filter((m) => m.name === 'Bo').length).toBe(30 + 9 + 1);
      expect(lines.map((m) => m.text)).toContain('still here');
      expect(lines.at(-1)!.text).toBe('after the flood');
      // One warning for the flood, not one a line.
      expect(warn.mock.calls.filter((call: unknown[]) => call[0] === 'chat flood')).toHaveLength(1);
    }],
    ['a text/html file', async (j) => {
      const frame = await sealFileFrame(key, header({ name: 'page.html', mime: 'text/html' }), new TextEncoder().encode('<script>1</script>'));
      j.room.stream('tw.file', 'bo', { id: 'html' }, [frame]);
      await vi.waitFor(() => expect(j.chatLines()[0]?.file?.url).toBeDefined());
    }, (j) => {
      expect(j.deps.urls.create.mock.calls.map(([, type]) => type)).toEqual(['application/octet-stream']);
      expect(j.chatLines()[0]!.file).toMatchObject({ name: 'page.html', mime: 'text/html', url: 'blob:application/octet-stream#1' });
    }],
  ];

  it.each(cases)('%s', async (_what, attack, check) => {
    const j = await joined();
    await attack(j);
    await settle();
    check(j);
  });

  it('has the screen drawn once a frame for the lines that came before it, each in the snapshot at once', async () => {
    const frames: Array<() => void> = [];
    const j = await joined((deps) => {
      deps.nextFrame = (run) => void frames.push(run);
    });
    for (const frame of frames.splice(0)) frame();
    let heard = 0;
    j.controller.subscribe(() => heard++);
    for (let i = 0; i < 5; i++) {
      await j.receive(await text(`b${i}`, `line ${i}`));
      j.clock.now += 100;
    }
    await settle();
    expect([j.chatLines().map((m) => m.text), heard, frames.length]).toEqual([['line 0', 'line 1', 'line 2', 'line 3', 'line 4'], 0, 1]);
    frames.shift()!();
    expect(heard).toBe(1);
    // Other news is told at once, and brings the lines along.
    await j.receive(await text('b5', 'line 5'));
    await settle();
    j.controller.clearError();
    expect([heard, j.view().messages.at(-1)?.text]).toEqual([2, 'line 5']);
  });

  it('asks for an unknown clip once per room, and again in another room', async () => {
    const j = await joined();
    await j.receive(await effect('a', 'ghost'));
    await vi.waitFor(() => expect(j.deps.api.roomSfx).toHaveBeenCalledTimes(1));
    j.reply.value = goodReply({ token: 'tok-2' });
    await j.controller.join({ invite: `QWERTY-${SECRET}`, name: 'Ada', micOn: false, noise: false });
    const bo = j.lastRoom().arrive('bo', { name: 'Bo' });
    j.clock.now += 1_300;
    j.lastRoom().emit(RoomEvent.DataReceived, await effect('b', 'ghost'), bo, 0, 'tw.chat');
    await vi.waitFor(() => expect(j.deps.api.roomSfx.mock.calls).toEqual([['ABCDEF'], ['QWERTY']]));
  });

  it('keeps the newest 2,000 lines, revoking the URLs of file lines that go', async () => {
    const j = await joined();
    const frame = await sealFileFrame(key, header(), new Uint8Array([7]));
    j.room.stream('tw.file', 'bo', { id: 'oldest' }, [frame]);
    await vi.waitFor(() => expect(j.chatLines()[0]?.file?.url).toBe('blob:image/png#1'));
    const sealed = await Promise.all(Array.from({ length: 2_000 }, (_, i) => text(`l${i}`, `line ${i}`)));
    const arrived = received(j, sealed.length);
    // Ten a second, as much as one sender may send.
    for (const payload of sealed) {
      void j.receive(payload);
      j.clock.now += 100;
    }
    await arrived;
    const ids = j.view().messages.map((m) => m.id);
    expect(ids).toHaveLength(2_000);
    expect(ids).not.toContain('oldest');
    expect(new Set(ids).size).toBe(2_000);
    expect(j.deps.urls.revoke).toHaveBeenCalledWith('blob:image/png#1');
  });

  it('takes in each received line with the same work however long the chat has grown', async () => {
    // The process's own CPU time, not the clock: on a busy machine other programs' work stretches a
    // step's wall time several times over.
    const cpuMs = () => {
      const { user, system } = process.cpuUsage();
      return (user + system) / 1000;
    };
    let sent = 0;
    /** Takes in 100 new lines, as a busy room delivers them, and gives the CPU time that took. */
    const step = async (j: Joined) => {
      const at = sent;
      sent += 100;
      const sealed = await Promise.all(Array.from({ length: 100 }, (_, i) => text(`l${at + i}`, `line ${at + i}`)));
      const arrived = received(j, sealed.length);
      const started = cpuMs();
      for (const payload of sealed) {
        void j.receive(payload);
        j.clock.now += 100;
      }
      await arrived;
      return cpuMs() - started;
    };
    const short = await joined();
    const long = await joined();
    for (let lines = 0; lines < 2_000; lines += 100) await step(short);
    for (let lines = 0; lines < 20_000; lines += 100) await step(long);
    // The two chats take their steps by turns, so a moment of the machine's other work (a sibling
    // hardware thread busy, say, which slows the same work down) falls on both alike; the quickest
    // step of each is what a step costs.
    const shortSteps: number[] = [];
    const longSteps: number[] = [];
    for (let turn = 0; turn < 20; turn++) {
      shortSteps.push(await step(short));
      longSteps.push(await step(long));
    }
    await short.controller.leave();
    await long.controller.leave();
    // Constant work gives about 1; the whole unbounded list copied for each line gives about 6.
    expect(Math.min(...longSteps) / Math.min(...shortSteps)).toBeLessThan(2.5);
  }, 120_000);
});
