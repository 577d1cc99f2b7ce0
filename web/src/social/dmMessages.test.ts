import { describe, expect, it } from 'vitest';
import { toBase64 } from '../crypto/base64';
import { groupByPeer, mergeMessages, openMessage, readWireMessages, sealMessage, type DecodedMessage, type WireMessage } from './dmMessages';
import { shareMarkers } from './shareMarkers';

const aesKey = (): Promise<CryptoKey> => crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);

async function wire(key: CryptoKey, text: string, over: Partial<WireMessage> = {}): Promise<WireMessage> {
  return { id: 'm1', from: 'bo', to: 'me', ts: 5, read: false, ...(await sealMessage(key, text)), ...over };
}

describe('sealing and opening a direct message', () => {
  it('opens what was sealed, with its marker, keyed by the peer of either direction', async () => {
    const key = await aesKey();
    const asked: string[] = [];
    const keyFor = async (peer: string) => (asked.push(peer), key);
    expect(await openMessage(await wire(key, 'merhaba 👋'), 'me', keyFor)).toEqual({ id: 'm1', from: 'bo', to: 'me', ts: 5, read: false, text: 'merhaba 👋' });
    const own = await openMessage(await wire(key, shareMarkers.start, { from: 'me', to: 'cy' }), 'me', keyFor);
    expect([own.text, own.marker]).toEqual([shareMarkers.start, 'share-start']);
    const spaced = await openMessage(await wire(key, `${shareMarkers.start} `), 'me', keyFor);
    expect([spaced.text, spaced.marker]).toEqual([`${shareMarkers.start} `, undefined]);
    expect(asked).toEqual(['bo', 'cy', 'bo']);
  });

  it('two sealings of one text differ', async () => {
    const key = await aesKey();
    const [a, b] = [await sealMessage(key, 'same'), await sealMessage(key, 'same')];
    expect(a.iv).not.toBe(b.iv);
    expect(a.body).not.toBe(b.body);
    expect(atob(a.iv)).toHaveLength(12);
  });

  type Damage = (m: WireMessage, key: CryptoKey) => Promise<WireMessage> | WireMessage;
  const same: Damage = (m) => m;
  const flipFirstByte: Damage = (m) => {
    const bytes = Uint8Array.from(atob(m.body), (c) => c.charCodeAt(0));
    bytes[0]! ^= 1;
    return { ...m, body: toBase64(bytes) };
  };
  const notUtf8: Damage = async (m, key) => {
    const iv = crypto.getRandomValues(new Uint8Array(12));
    const cipher = await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, new Uint8Array([0xff, 0xfe]));
    return { ...m, iv: toBase64(iv), body: toBase64(new Uint8Array(cipher)) };
  };
  const cases: Array<[string, Damage, ((key: CryptoKey) => Promise<CryptoKey | null>) | null]> = [
    ['no key', same, async () => null],
    ['a wrong key', same, aesKey],
    ['a changed byte', flipFirstByte, null],
    ['a vector that is not base64', (m) => ({ ...m, iv: '***' }), null],
    ['a body that is not UTF-8', notUtf8, null],
    ['a key lookup that throws', same, async () => { throw new Error('boom'); }],
  ];
  it.each(cases)('%s gives a broken message, never a failure', async (_name, damage, keyOf) => {
    const key = await aesKey();
    const m = await damage(await wire(key, 'secret'), key);
    const keyFor = keyOf ? () => keyOf(key) : async () => key;
    expect(await openMessage(m, 'me', keyFor)).toEqual({ id: 'm1', from: 'bo', to: 'me', ts: 5, read: false, text: '', broken: true });
  });
});

describe('mergeMessages', () => {
  const m = (id: string, ts: number): DecodedMessage => ({ id, from: 'bo', to: 'me', ts, read: false, text: id });

  it('adds each id once and orders by time, equal times in arrival order', () => {
    const thread = [m('a', 1), m('c', 3)];
    const merged = mergeMessages(thread, [m('c', 3), m('b', 2), m('d', 2), m('b', 2), m('e', 0)]);
    expect(merged.map((x) => x.id)).toEqual(['e', 'a', 'b', 'd', 'c']);
    expect(thread.map((x) => x.id)).toEqual(['a', 'c']);
  });

  it('keeps the same conversation when nothing is new', () => {
    const thread = [m('a', 1)];
    expect(mergeMessages(thread, [m('a', 1)])).toBe(thread);
  });

  it('a broken message gives way to a readable copy, never the other way round', () => {
    const broken: DecodedMessage = { ...m('a', 1), text: '', broken: true };
    const thread = [broken, m('b', 2)];
    expect(mergeMessages(thread, [{ ...broken }])).toBe(thread);
    const mended = mergeMessages(thread, [m('a', 1)]);
    expect(mended.map((x) => [x.id, x.text, x.broken])).toEqual([['a', 'a', undefined], ['b', 'b', undefined]]);
    expect(mergeMessages(mended, [broken])).toBe(mended);
  });
});

it('groupByPeer keeps the order within each peer and of the peers', () => {
  const list = [{ from: 'bo', to: 'me', n: 1 }, { from: 'me', to: 'cy', n: 2 }, { from: 'bo', to: 'me', n: 3 }];
  expect([...groupByPeer(list, 'me')].map(([p, ms]) => [p, ms.map((x) => x.n)])).toEqual([['bo', [1, 3]], ['cy', [2]]]);
});

it('readWireMessages leaves out entries it cannot place and keeps bad bodies for opening', () => {
  const good = { id: 'm1', from: 'bo', to: 'me', ts: 5, read: true, iv: 'AAAA', body: 'BBBB' };
  expect(readWireMessages([good, null, 'x', { ...good, id: '' }, { ...good, ts: '5' }, { ...good, ts: Infinity }, { id: 'm2', from: 'bo', to: 'me', ts: 6, read: 1, iv: 7 }])).toEqual([
    good,
    { id: 'm2', from: 'bo', to: 'me', ts: 6, read: false, iv: '', body: '' },
  ]);
  expect(readWireMessages({ messages: [] })).toEqual([]);
});
