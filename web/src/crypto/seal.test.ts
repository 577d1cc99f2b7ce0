import { beforeAll, describe, expect, it } from 'vitest';
import { deriveChatKey } from './chatKey';
import { openFileFrame, sealFileFrame, joinBytes, type FileHeader } from './fileFrame';
import type { Bytes } from './bytes';
import { toBase64 } from './base64';
import { openBytes, openJson, openTextApart, sealBytes, sealJson, sealTextApart } from './seal';

let key: CryptoKey;
let otherKey: CryptoKey;
beforeAll(async () => {
  [key, otherKey] = await Promise.all([deriveChatKey('GHJKLMNP'), deriveChatKey('GHJKLMNQ')]);
});

const HEADER: FileHeader = { id: 'lz3k-abc123', name: 'ş photo.png', mime: 'image/png', size: 3, ts: 1_700_000_000_000 };

function flip(bytes: Bytes, at: number): Bytes {
  const copy = bytes.slice();
  copy[at]! ^= 0x01;
  return copy;
}

// A plain key we can seal arbitrary frames with, to build malformed ones.
async function rawKey(): Promise<CryptoKey> {
  return crypto.subtle.importKey('raw', new Uint8Array(32), 'AES-GCM', false, ['encrypt', 'decrypt']);
}

describe('sealed JSON', () => {
  it('round-trips text and values, with a fresh vector every time', async () => {
    const message = { t: 'text', id: 'x-1', text: 'merhaba 🙂 "quoted"', ts: 5 };
    const a = await sealJson(key, message);
    const b = await sealJson(key, message);
    expect(a.subarray(0, 12)).not.toEqual(b.subarray(0, 12));
    expect(a).not.toEqual(b);
    expect(await openJson(key, a)).toEqual(message);
    expect(await openJson(key, b)).toEqual(message);
    expect(new TextDecoder().decode(a)).not.toContain('merhaba');
  });

  it('refuses a value without a JSON form', async () => {
    await expect(sealJson(key, undefined)).rejects.toThrow(TypeError);
  });

  it.each([
    ['a flipped vector byte', (s: Bytes) => flip(s, 0)],
    ['a flipped ciphertext byte', (s: Bytes) => flip(s, 14)],
    ['a flipped tag byte', (s: Bytes) => flip(s, s.length - 1)],
    ['a truncated payload', (s: Bytes) => s.subarray(0, s.length - 1)],
    ['an extra byte', (s: Bytes) => joinBytes([s, new Uint8Array(1)])],
  ])('refuses %s', async (_name, damage) => {
    const sealed = await sealJson(key, { text: 'hello' });
    await expect(openJson(key, damage(sealed))).rejects.toThrow();
  });

  it('refuses the key of another secret', async () => {
    await expect(openJson(otherKey, await sealJson(key, 'hi'))).rejects.toThrow();
  });

  it('refuses sealed bytes that are not UTF-8 JSON', async () => {
    await expect(openJson(key, await sealBytes(key, new Uint8Array([0xff, 0xfe])))).rejects.toThrow();
    await expect(openJson(key, await sealBytes(key, new TextEncoder().encode('{not json')))).rejects.toThrow();
  });
});

describe('sealed text kept apart', () => {
  /** "hello!" sealed under a vector of 12 bytes that ends in four zero bytes, and its parts. */
  async function sealedUnder(vector: Uint8Array<ArrayBuffer>) {
    const cipher = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv: vector }, key, new TextEncoder().encode('hello!')));
    return { iv: toBase64(vector), ct: toBase64(cipher) };
  }
  const VECTOR = new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0]);

  it('opens what it sealed, each time under a fresh vector', async () => {
    const [a, b] = [await sealTextApart(key, 'merhaba 🙂'), await sealTextApart(key, 'merhaba 🙂')];
    expect(a.iv).not.toBe(b.iv);
    expect([await openTextApart(key, a.iv, a.ct), await openTextApart(key, b.iv, b.ct)]).toEqual(['merhaba 🙂', 'merhaba 🙂']);
    const sealed = await sealedUnder(VECTOR);
    expect(await openTextApart(key, sealed.iv, sealed.ct)).toBe('hello!');
  });

  // Each of these opens once the check that refuses it is gone: the parts still make the sealed bytes.
  it.each([
    ['a vector of 8 bytes', async () => {
      const { ct } = await sealedUnder(VECTOR);
      return { iv: toBase64(VECTOR.subarray(0, 8)), ct };
    }, 'the vector is not 12 bytes'],
    ['a vector of 16 bytes', async () => {
      const { ct } = await sealedUnder(VECTOR);
      return { iv: toBase64(new Uint8Array([...VECTOR, 9, 9, 9, 9])), ct };
    }, 'the vector is not 12 bytes'],
    ['a vector with a line break', async () => {
      const { iv, ct } = await sealedUnder(VECTOR);
      return { iv: `${iv.slice(0, 8)}\n${iv.slice(8)}`, ct };
    }, 'not standard base64'],
    ['a ciphertext without its fill', async () => {
      const { iv, ct } = await sealedUnder(VECTOR);
      expect(ct).toMatch(/=$/);
      return { iv, ct: ct.replace(/=+$/, '') };
    }, 'not standard base64'],
    ['a ciphertext with a blank', async () => {
      const { iv, ct } = await sealedUnder(VECTOR);
      return { iv, ct: `${ct.slice(0, 4)} ${ct.slice(4)}` };
    }, 'not standard base64'],
  ])('refuses %s', async (_name, make, message) => {
    const { iv, ct } = await make();
    await expect(openTextApart(key, iv, ct)).rejects.toThrow(message);
  });

  it.each([
    ['the key of another secret', async () => ({ k: otherKey, ...(await sealTextApart(key, 'hi')) })],
    ['a changed ciphertext byte', async () => {
      const { iv, ct } = await sealTextApart(key, 'hi');
      return { k: key, iv, ct: `${ct[0] === 'A' ? 'B' : 'A'}${ct.slice(1)}` };
    }],
    ['sealed bytes that are not UTF-8', async () => {
      const sealed = await sealBytes(key, new Uint8Array([0xff, 0xfe]));
      return { k: key, iv: toBase64(sealed.subarray(0, 12)), ct: toBase64(sealed.subarray(12)) };
    }],
  ])('refuses %s', async (_name, make) => {
    const { k, iv, ct } = await make();
    await expect(openTextApart(k, iv, ct)).rejects.toThrow();
  });
});

describe('openBytes lengths', () => {
  it.each([0, 12])('%i bytes: payload too short', async (n) => {
    await expect(openBytes(key, new Uint8Array(n))).rejects.toThrow('payload too short');
  });

  it.each([13, 27])('%i bytes: fails in the decryption', async (n) => {
    await expect(openBytes(key, new Uint8Array(n))).rejects.toThrow();
    await expect(openBytes(key, new Uint8Array(n))).rejects.not.toThrow('payload too short');
  });

  it('opens an empty plain text sealed to 28 bytes', async () => {
    const sealed = await sealBytes(key, new Uint8Array(0));
    expect(sealed).toHaveLength(28);
    expect(await openBytes(key, sealed)).toEqual(new Uint8Array(0));
  });
});

describe('file frames', () => {
  it('round-trip the header and the bytes', async () => {
    const bytes = new Uint8Array([1, 2, 255]);
    const sealed = await sealFileFrame(key, HEADER, bytes);
    const plain = await openBytes(key, sealed);
    const headerLength = new DataView(plain.buffer).getUint32(0, false);
    expect(plain.length).toBe(4 + headerLength + 3);
    expect(await openFileFrame(key, sealed)).toEqual({ header: HEADER, bytes });
  });

  it('an empty file is the length, the header and nothing after it', async () => {
    const sealed = await sealFileFrame(key, { ...HEADER, size: 0 }, new Uint8Array(0));
    const head = new TextEncoder().encode(JSON.stringify({ ...HEADER, size: 0 }));
    expect(sealed.length).toBe(12 + 4 + head.length + 16);
    const opened = await openFileFrame(key, sealed);
    expect(opened.bytes).toEqual(new Uint8Array(0));
  });

  it.each([
    ['a flipped byte', async () => flip(await sealFileFrame(key, HEADER, new Uint8Array(3)), 20)],
    ['a truncated frame', async () => (await sealFileFrame(key, HEADER, new Uint8Array(3))).subarray(0, 40)],
    ['the key of another secret', async () => sealFileFrame(otherKey, HEADER, new Uint8Array(3))],
  ])('refuses %s', async (_name, make) => {
    await expect(openFileFrame(key, await make())).rejects.toThrow();
  });

  it.each([
    ['shorter than its length field', new Uint8Array([0, 0, 1])],
    ['a header length beyond the end', joinBytes([new Uint8Array([0, 0, 0, 200]), new TextEncoder().encode('{}')])],
    ['a header length of 2^32 - 1', new Uint8Array([255, 255, 255, 255, 123, 125])],
    ['a header that is not JSON', joinBytes([new Uint8Array([0, 0, 0, 2]), new TextEncoder().encode('{x')])],
    ['a header that is not a file header', joinBytes([new Uint8Array([0, 0, 0, 4]), new TextEncoder().encode('null')])],
    ['a header with a text size', joinBytes([new Uint8Array([0, 0, 0, 60]), new TextEncoder().encode(JSON.stringify({ ...HEADER, size: '3' }).padEnd(60))])],
  ])('refuses a frame %s', async (_name, frame) => {
    const k = await rawKey();
    await expect(openFileFrame(k, await sealBytes(k, frame))).rejects.toThrow(/file frame|JSON/);
  });
});

describe('joinBytes', () => {
  it('joins chunks in their order', () => {
    expect(joinBytes([new Uint8Array([1, 2]), new Uint8Array(0), new Uint8Array([3])])).toEqual(new Uint8Array([1, 2, 3]));
    expect(joinBytes([])).toEqual(new Uint8Array(0));
  });
});
