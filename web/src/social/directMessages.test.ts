import { describe, expect, it, onTestFinished, vi } from 'vitest';
import { ApiError } from '../api/apiError';
import { DirectMessages, type DirectMessagesDeps } from './directMessages';
import type { DmApi } from './dmApi';
import { sealMessage, type WireMessage } from './dmMessages';
import type { PollReply } from './dmPoll';
import { fakeAccountWorld } from '../account/testService';
import { createKeyPair, pairKey } from './keyPair';
import { shareMarkers } from './shareMarkers';
import { useKeyPairs, type TestKeyPair } from './testKeys';

const keys = useKeyPairs('me', 'bo', 'cy');

interface Friend {
  id: string;
  displayName: string;
  pubKey?: string;
}

/** A message `from` sends to `to`, sealed with the key the sender's side derives. */
async function wireFrom(sender: TestKeyPair, recipient: TestKeyPair, fields: Partial<WireMessage> & { id: string; from: string; to: string; ts: number }, text: string): Promise<WireMessage> {
  return { read: false, ...fields, ...(await sealMessage(await pairKey(sender.priv, recipient.pub), text)) };
}

function world(friendList: Friend[] = [{ id: 'bo', displayName: 'Bo', pubKey: keys.bo.pubKey }, { id: 'cy', displayName: 'Cy', pubKey: keys.cy.pubKey }], refreshFriends?: () => Promise<Friend[]>) {
  const polls: Array<{ since: number; signal: AbortSignal; answer(r: Partial<PollReply>): void; fail(): void }> = [];
  const calls: string[] = [];
  const sentBodies: unknown[] = [];
  const api = {
    history: vi.fn(async (peer: string): Promise<WireMessage[]> => (calls.push(`history ${peer}`), [])),
    read: vi.fn(async (peer: string) => void calls.push(`read ${peer}`)),
    remove: vi.fn(async (peer: string) => void calls.push(`delete ${peer}`)),
    send: vi.fn(async (to: string, sealed: { body: string; iv: string }) => {
      sentBodies.push(sealed);
      return { id: `s${sentBodies.length}`, from: 'me', to, ts: 100 + sentBodies.length };
    }),
    poll: (since: number, signal: AbortSignal) =>
      new Promise<PollReply>((resolve, reject) => {
        signal.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
        polls.push({ since, signal, answer: (r) => resolve({ now: since, messages: [], unread: new Map(), ...r }), fail: () => reject(new ApiError('network', 0)) });
      }),
  } satisfies DirectMessagesDeps['api'] & Partial<DmApi>;
  let ownKey: string | null = keys.me.privText;
  const incoming: Array<{ text: string; friend?: string; threadsAtCall: string[] }> = [];
  const dm = new DirectMessages<Friend>({ api, ownPrivateKey: async () => ownKey, pairKey, now: () => 1_000, setTimeout: (run, ms) => setTimeout(run, ms), refreshFriends });
  dm.setFriends(friendList);
  dm.setIncoming((m, f) => incoming.push({ text: m.text, friend: f?.displayName, threadsAtCall: [...dm.getSnapshot().threads].map(([p, t]) => `${p}:${t.length}`) }));
  return { dm, api, polls, calls, sentBodies, incoming, dropOwnKey: () => (ownKey = null) };
}

const texts = (dm: DirectMessages<Friend>, peer: string) => dm.getSnapshot().threads.get(peer)?.map((m) => m.text);
/** Waits until the loop has taken in the latest reply and asked again. */
const nextPoll = (w: ReturnType<typeof world>, count: number) => vi.waitFor(() => expect(w.polls).toHaveLength(count));

describe('DirectMessages', () => {
  it('opens a conversation: history merged and decrypted, unread zeroed, then the service told', async () => {
    const w = world();
    w.dm.setUser('me');
    w.polls[0]!.answer({ unread: new Map([['bo', 2]]) });
    await nextPoll(w, 2);
    expect(w.dm.getSnapshot().unread.get('bo')).toBe(2);
    w.api.history.mockResolvedValueOnce([
      await wireFrom(keys.bo, keys.me, { id: 'b', from: 'bo', to: 'me', ts: 20 }, 'second'),
      await wireFrom(keys.me, keys.bo, { id: 'a', from: 'me', to: 'bo', ts: 10 }, 'first'),
      await wireFrom(keys.cy, keys.me, { id: 'x', from: 'bo', to: 'me', ts: 30 }, 'sealed for another pair'),
    ]);
    await w.dm.open('bo');
    expect(w.dm.getSnapshot().threads.get('bo')!.map((m) => [m.id, m.text, m.broken ?? false])).toEqual([
      ['a', 'first', false], ['b', 'second', false], ['x', '', true],
    ]);
    expect(w.dm.getSnapshot().unread.get('bo')).toBe(0);
    expect(w.api.history).toHaveBeenCalledWith('bo', 'me');
    expect(w.calls).toEqual(['read bo']);
  });

  it('open raises when the history cannot be loaded, or nobody is signed in, and tells the service nothing', async () => {
    const w = world();
    await expect(w.dm.open('bo')).rejects.toMatchObject({ code: 'unauthorized', status: 401 });
    w.dm.setUser('me');
    w.api.history.mockRejectedValueOnce(new ApiError('network', 0));
    await expect(w.dm.open('bo')).rejects.toMatchObject({ code: 'network' });
    expect(w.calls).toEqual([]);
  });

  it('sends sealed text and adds it as given, with its marker; the service sees no text', async () => {
    const w = world();
    w.dm.setUser('me');
    await w.dm.send('bo', 'hello there');
    await w.dm.send('bo', shareMarkers.start);
    const thread = w.dm.getSnapshot().threads.get('bo')!;
    expect(thread.map((m) => [m.id, m.from, m.to, m.read, m.text, m.marker])).toEqual([
      ['s1', 'me', 'bo', false, 'hello there', undefined],
      ['s2', 'me', 'bo', false, shareMarkers.start, 'share-start'],
    ]);
    expect(JSON.stringify(w.sentBodies)).not.toMatch(/hello|share/);
    // The same message coming back through the poll appears once.
    w.polls[0]!.answer({ messages: [await wireFrom(keys.me, keys.bo, { id: 's1', from: 'me', to: 'bo', ts: 101 }, 'hello there')] });
    await nextPoll(w, 2);
    expect(texts(w.dm, 'bo')).toEqual(['hello there', shareMarkers.start]);
  });

  it('a message from a friend whose key is not held yet fetches the friend list again, then opens and is told', async () => {
    const refreshed = vi.fn(async (): Promise<Friend[]> => [{ id: 'bo', displayName: 'Bo', pubKey: keys.bo.pubKey }]);
    const w = world([{ id: 'bo', displayName: 'Bo' }], refreshed);
    w.dm.setUser('me');
    w.polls[0]!.answer({ messages: [await wireFrom(keys.bo, keys.me, { id: 'm', from: 'bo', to: 'me', ts: 5 }, 'just signed in')] });
    await nextPoll(w, 2);
    expect(refreshed).toHaveBeenCalledTimes(1);
    expect(w.dm.getSnapshot().threads.get('bo')!.map((m) => [m.text, m.broken ?? false])).toEqual([['just signed in', false]]);
    expect(w.incoming.map((m) => [m.text, m.friend])).toEqual([['just signed in', 'Bo']]);
    // With the key held, the next message needs no fetch.
    w.polls[1]!.answer({ messages: [await wireFrom(keys.bo, keys.me, { id: 'n', from: 'bo', to: 'me', ts: 6 }, 'again')] });
    await nextPoll(w, 3);
    expect(refreshed).toHaveBeenCalledTimes(1);
    // A fetch that fails leaves the message broken and the loop going.
    const failing = world([{ id: 'bo', displayName: 'Bo' }], async () => Promise.reject(new ApiError('network', 0)));
    failing.dm.setUser('me');
    failing.polls[0]!.answer({ messages: [await wireFrom(keys.bo, keys.me, { id: 'm', from: 'bo', to: 'me', ts: 5 }, 'hi')] });
    await nextPoll(failing, 2);
    expect(failing.dm.getSnapshot().threads.get('bo')!.map((m) => [m.text, m.broken])).toEqual([['', true]]);
  });

  it('a friend without a public key: messages show broken, send raises "no_keys" and sends nothing', async () => {
    const w = world([{ id: 'bo', displayName: 'Bo' }]);
    w.dm.setUser('me');
    w.polls[0]!.answer({ messages: [await wireFrom(keys.bo, keys.me, { id: 'm', from: 'bo', to: 'me', ts: 5 }, 'hi')] });
    await nextPoll(w, 2);
    expect(w.dm.getSnapshot().threads.get('bo')!.map((m) => [m.text, m.broken])).toEqual([['', true]]);
    await expect(w.dm.send('bo', 'hi')).rejects.toMatchObject({ code: 'no_keys', status: 0 });
    expect(w.api.send).not.toHaveBeenCalled();
  });

  it('send without the own private key raises "no_keys"; a failed send raises its error and adds nothing', async () => {
    const w = world();
    w.dm.setUser('me');
    w.dropOwnKey();
    await expect(w.dm.send('bo', 'x')).rejects.toMatchObject({ code: 'no_keys', status: 0 });
    const sealedOnce = world();
    sealedOnce.dm.setUser('me');
    sealedOnce.api.send.mockRejectedValueOnce(new ApiError('not_friends', 403));
    await expect(sealedOnce.dm.send('bo', 'x')).rejects.toMatchObject({ code: 'not_friends', status: 403 });
    expect(sealedOnce.dm.getSnapshot().threads.has('bo')).toBe(false);
  });

  it('a poll reply: unread replaced, peers merged one after another, own messages merged without the callback', async () => {
    const w = world();
    w.dm.setUser('me');
    w.polls[0]!.answer({
      unread: new Map([['bo', 1], ['cy', 1]]),
      messages: [
        await wireFrom(keys.bo, keys.me, { id: 'b1', from: 'bo', to: 'me', ts: 5 }, 'from bo'),
        await wireFrom(keys.me, keys.cy, { id: 'c0', from: 'me', to: 'cy', ts: 6 }, 'mine, other device'),
        await wireFrom(keys.cy, keys.me, { id: 'c1', from: 'cy', to: 'me', ts: 7 }, 'from cy'),
        await wireFrom(keys.bo, keys.me, { id: 'b2', from: 'bo', to: 'me', ts: 8 }, shareMarkers.stop),
      ],
    });
    await nextPoll(w, 2);
    expect(w.incoming).toEqual([
      { text: 'from bo', friend: 'Bo', threadsAtCall: ['bo:2'] },
      { text: shareMarkers.stop, friend: 'Bo', threadsAtCall: ['bo:2'] },
      { text: 'from cy', friend: 'Cy', threadsAtCall: ['bo:2', 'cy:2'] },
    ]);
    expect(texts(w.dm, 'cy')).toEqual(['mine, other device', 'from cy']);
    expect([...w.dm.getSnapshot().unread]).toEqual([['bo', 1], ['cy', 1]]);
    expect(w.polls).toHaveLength(2);
    w.polls[1]!.answer({ unread: new Map([['cy', 3]]) });
    await nextPoll(w, 3);
    expect([...w.dm.getSnapshot().unread]).toEqual([['cy', 3]]);
  });

  it('a message from someone not in the friend list reaches the callback without an entry, broken', async () => {
    const w = world();
    w.dm.setUser('me');
    w.polls[0]!.answer({ messages: [await wireFrom(keys.bo, keys.me, { id: 'z', from: 'zed', to: 'me', ts: 5 }, 'who?')] });
    await nextPoll(w, 2);
    expect(w.incoming).toEqual([{ text: '', friend: undefined, threadsAtCall: ['zed:1'] }]);
  });

  it('markRead zeroes at once and ignores a failure; remove drops only after the service agreed', async () => {
    const w = world();
    w.dm.setUser('me');
    w.polls[0]!.answer({ unread: new Map([['bo', 4]]), messages: [await wireFrom(keys.bo, keys.me, { id: 'm', from: 'bo', to: 'me', ts: 5 }, 'hi')] });
    await nextPoll(w, 2);
    w.api.read.mockRejectedValueOnce(new ApiError('network', 0));
    w.dm.markRead('bo');
    expect(w.dm.getSnapshot().unread.get('bo')).toBe(0);
    expect(w.api.read).toHaveBeenCalledWith('bo', 'me');

    w.api.remove.mockRejectedValueOnce(new ApiError('network', 0));
    await expect(w.dm.remove('bo')).rejects.toMatchObject({ code: 'network' });
    expect(texts(w.dm, 'bo')).toEqual(['hi']);
    await w.dm.remove('bo');
    expect([w.dm.getSnapshot().threads.has('bo'), w.dm.getSnapshot().unread.has('bo')]).toEqual([false, false]);
  });

  it('signing out stops the poll and empties everything; a new user starts afresh', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    onTestFinished(() => void vi.useRealTimers());
    const w = world();
    w.dm.setUser('me');
    await w.dm.send('bo', 'hi');
    w.dm.setUser(null);
    expect(w.polls[0]!.signal.aborted).toBe(true);
    expect([w.dm.getSnapshot().threads.size, w.dm.getSnapshot().unread.size]).toEqual([0, 0]);
    // Past every wait a loop still running could take before asking again (30 s at most after a failure).
    await vi.advanceTimersByTimeAsync(60_000);
    expect(w.polls).toHaveLength(1);

    // The key cache went with the user: without the own key, no pair key is left over.
    w.dropOwnKey();
    w.dm.setUser('other');
    expect(w.polls).toHaveLength(2);
    await expect(w.dm.send('bo', 'x')).rejects.toMatchObject({ code: 'no_keys' });
  });

  it('a history that arrives after sign-out is not merged', async () => {
    const w = world();
    w.dm.setUser('me');
    let release!: (m: WireMessage[]) => void;
    w.api.history.mockReturnValueOnce(new Promise((r) => (release = r)));
    const opening = w.dm.open('bo');
    w.dm.setUser(null);
    release([await wireFrom(keys.bo, keys.me, { id: 'm', from: 'bo', to: 'me', ts: 5 }, 'late')]);
    await opening;
    expect(w.dm.getSnapshot().threads.size).toBe(0);
  });
});

describe('DirectMessages over a service that never answers GET /api/me', () => {
  it('opens what it can and polls again within 15 s', async () => {
    const service = fakeAccountWorld({ 'GET /api/me': () => 'hang' });
    service.sessions.saveSession({ token: 't1', user: { id: 'me' }, syncVer: 0 });
    await service.sessions.storeSyncKey(await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, true, ['encrypt', 'decrypt']));
    const keyPair = createKeyPair({ client: service.client, loadSyncKey: () => service.sessions.loadSyncKey(), keyHolder: service.keyHolder });
    const w = world();
    const dm = new DirectMessages<Friend>({ api: w.api, ownPrivateKey: keyPair.ownPrivateKey, pairKey, now: () => 1_000, setTimeout: (run, ms) => setTimeout(run, ms) });
    dm.setFriends([{ id: 'bo', displayName: 'Bo', pubKey: keys.bo.pubKey }]);
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      dm.setUser('me');
      w.polls[0]!.answer({ now: 50, messages: [await wireFrom(keys.bo, keys.me, { id: 'b1', from: 'bo', to: 'me', ts: 40 }, 'hello')] });
      for (let turn = 0; !service.calls.length; turn++) {
        if (turn > 10_000) throw new Error('the key was never asked for');
        await new Promise((r) => setImmediate(r));
      }
      await vi.advanceTimersByTimeAsync(15_000);
      expect(w.polls.map((p) => p.since)).toEqual([1_000, 1_000]);
      expect(dm.getSnapshot().threads.get('bo')?.map((m) => [m.id, m.broken ?? false])).toEqual([['b1', true]]);
      dm.setUser(null);
    } finally {
      vi.useRealTimers();
    }
  });
});
