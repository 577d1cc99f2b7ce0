import { pbkdf2Sync } from 'node:crypto';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { toBase64 } from '../crypto/base64';
import { deriveSyncKey, exportSyncKey, importSyncKey, newSyncSalt, openRoomList, openText, sealRoomList, sealText } from './syncCrypto';

// Key derivation is slow on purpose; a loaded machine needs longer than the default.
vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

let key: CryptoKey;
let other: CryptoKey;
beforeAll(async () => {
  [key, other] = await Promise.all([deriveSyncKey('correct horse', 'saltSALT123'), deriveSyncKey('correct horse', 'saltSALT124')]);
});

describe('account key', () => {
  it('is PBKDF2-SHA-256 over the password with the fixed prefix and the salt, 210,000 rounds, and exportable', async () => {
    const expected = pbkdf2Sync('şifre 🙂', 'qm-lode:abcDEF123', 210_000, 32, 'sha256');
    const derived = await deriveSyncKey('şifre 🙂', 'abcDEF123');
    expect(derived.extractable).toBe(true);
    expect(derived.usages.sort()).toEqual(['decrypt', 'encrypt']);
    expect(await exportSyncKey(derived)).toBe(expected.toString('base64'));
  });

  it('comes back from its stored text, and stored text of another size is refused', async () => {
    const restored = await importSyncKey(await exportSyncKey(key));
    expect(await openText(restored!, await sealText(key, 'hello'))).toBe('hello');
    expect(await importSyncKey(toBase64(new Uint8Array(16)))).toBeNull();
    expect(await importSyncKey('not base64!')).toBeNull();
  });

  it('new salts hold only letters and digits, 22 or a few fewer', () => {
    const salts = Array.from({ length: 300 }, () => newSyncSalt());
    for (const salt of salts) expect(salt).toMatch(/^[A-Za-z0-9]{16,22}$/);
    expect(new Set(salts).size).toBe(salts.length);
    // Bytes whose base64 is mostly "/" leave a short salt, never a padded one.
    expect(newSyncSalt(() => new Uint8Array(16).fill(0xff))).toBe('w');
    expect(newSyncSalt(() => new Uint8Array(16).fill(0xfb))).toMatch(/^[A-Za-z0-9]*$/);
  });
});

describe('sealed text', () => {
  it('is base64 vector "." base64 ciphertext, fresh each time, opened only by its key', async () => {
    const a = await sealText(key, 'merhaba 🙂');
    const b = await sealText(key, 'merhaba 🙂');
    expect(a).toMatch(/^[A-Za-z0-9+/]{16}\.[A-Za-z0-9+/=]+$/);
    expect(a).not.toBe(b);
    expect(await openText(key, a)).toBe('merhaba 🙂');
    expect(await openText(other, a)).toBeNull();
  });

  it.each([
    ['no separator', (s: string) => s.replace('.', '')],
    ['a third part', (s: string) => `${s}.AAAA`],
    ['a changed byte', (s: string) => s.slice(0, -4) + (s.endsWith('AAAA') ? 'BBBB' : 'AAAA')],
    ['bad base64', (s: string) => s.replace('.', '.*')],
    ['a short vector', (s: string) => `AAAA${s.slice(s.indexOf('.'))}`],
    ['an empty text', () => ''],
  ])('with %s opens to null', async (_name, spoil) => {
    expect(await openText(key, spoil(await sealText(key, 'some text')))).toBeNull();
  });

  it('seals a room list; opening keeps usable entries, reads other JSON as empty and junk as null', async () => {
    const rooms = [{ room: 'ABC123', secret: 'GHJKLMNP', title: 'Game room', lastJoined: 5 }];
    const sealed = await sealRoomList(key, rooms);
    expect(sealed).not.toContain('GHJKLMNP');
    expect(await openRoomList(key, sealed)).toEqual(rooms);
    expect(await openRoomList(key, await sealText(key, JSON.stringify([...rooms, { room: 'X' }])))).toEqual(rooms);
    expect(await openRoomList(key, await sealText(key, '{"room":"A"}'))).toEqual([]);
    expect(await openRoomList(key, await sealText(key, 'not json'))).toBeNull();
    expect(await openRoomList(other, sealed)).toBeNull();
  });
});
