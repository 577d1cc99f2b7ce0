import { beforeAll, describe, expect, it, vi } from 'vitest';
import type { User } from '../account/sessionRecord';
import { openText, sealText } from '../account/syncCrypto';
import { fakeAccountWorld } from '../account/testService';
import { fromBase64, toBase64 } from '../crypto/base64';
import { createKeyPair, openEnvelope, pairKey, pairSecret, sealForUser } from './keyPair';

const newPair = async () => {
  const pair = await crypto.subtle.generateKey({ name: 'ECDH', namedCurve: 'P-256' }, true, ['deriveKey', 'deriveBits']);
  const [pub, priv] = await Promise.all([crypto.subtle.exportKey('jwk', pair.publicKey), crypto.subtle.exportKey('jwk', pair.privateKey)]);
  return { pub, priv, pubKey: JSON.stringify(pub), privText: JSON.stringify(priv) };
};
const newAccountKey = () => crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, true, ['encrypt', 'decrypt']);

let alice: Awaited<ReturnType<typeof newPair>>;
let bob: Awaited<ReturnType<typeof newPair>>;
beforeAll(async () => {
  [alice, bob] = await Promise.all([newPair(), newPair()]);
});

describe('pair key and pair secret', () => {
  it('come out the same on both sides and differ for another pair', async () => {
    const secret = await pairSecret(alice.priv, bob.pub);
    expect(secret).toMatch(/^[0-9a-f]{64}$/);
    expect(await pairSecret(bob.priv, alice.pub)).toBe(secret);
    const carol = await newPair();
    expect(await pairSecret(carol.priv, bob.pub)).not.toBe(secret);

    const iv = new Uint8Array(12);
    const sealed = await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, await pairKey(alice.priv, bob.pub), new TextEncoder().encode('hi'));
    const opened = await crypto.subtle.decrypt({ name: 'AES-GCM', iv }, await pairKey(bob.priv, alice.pub), sealed);
    expect(new TextDecoder().decode(opened)).toBe('hi');
    expect((await pairKey(alice.priv, bob.pub)).extractable).toBe(false);
  });
});

describe('sealed envelope for one user', () => {
  it('holds a JWK object, a 12-byte vector and the ciphertext; two envelopes of one text differ and both open', async () => {
    const [first, second] = await Promise.all([sealForUser(bob.pubKey, 'AB12CD-secret ğü'), sealForUser(bob.pubKey, 'AB12CD-secret ğü')]);
    const envelope = JSON.parse(first) as { epk: JsonWebKey; iv: string; ct: string };
    expect(envelope.epk).toMatchObject({ kty: 'EC', crv: 'P-256' });
    expect(envelope.epk.d).toBeUndefined();
    expect(fromBase64(envelope.iv)).toHaveLength(12);
    expect(first).not.toBe(second);
    expect(JSON.parse(second).epk.x).not.toBe(envelope.epk.x);
    expect(await openEnvelope(bob.priv, first)).toBe('AB12CD-secret ğü');
    expect(await openEnvelope(bob.priv, second)).toBe('AB12CD-secret ğü');
  });

  it('gives null, never a wrong text, for a wrong key or any damage', async () => {
    const sealed = JSON.parse(await sealForUser(bob.pubKey, 'the code')) as Record<string, unknown>;
    const ct = fromBase64(sealed.ct as string);
    ct[0]! ^= 1;
    const damaged: [string, string][] = [
      ['sealed for someone else', JSON.stringify(sealed)],
      ['a changed ciphertext byte', JSON.stringify({ ...sealed, ct: toBase64(ct) })],
      ['another vector', JSON.stringify({ ...sealed, iv: toBase64(new Uint8Array(12)) })],
      ['a short vector', JSON.stringify({ ...sealed, iv: toBase64(new Uint8Array(8)) })],
      ['another sender key', JSON.stringify({ ...sealed, epk: bob.pub })],
      ['a private key as sender key', JSON.stringify({ ...sealed, epk: alice.priv })],
      ['no vector', JSON.stringify({ ...sealed, iv: undefined })],
      ['sender key as text', JSON.stringify({ ...sealed, epk: JSON.stringify(sealed.epk) })],
      ['not base64', JSON.stringify({ ...sealed, ct: 'abc!' })],
      ['not JSON', 'the code'],
      ['JSON null', 'null'],
    ];
    for (const [what, envelope] of damaged) {
      const key = what === 'sealed for someone else' ? alice.priv : bob.priv;
      expect(await openEnvelope(key, envelope), what).toBeNull();
    }
  });

  it('refuses to seal for something that is no public key', async () => {
    await expect(sealForUser('not json', 'x')).rejects.toThrow();
    await expect(sealForUser('{"kty":"EC"}', 'x')).rejects.toThrow();
  });
});

type Me = Partial<User> | 'offline' | 'hang';

/** A signed-in account with an account key; GET /api/me answers `me`, which may seal with that key. */
async function signedIn(me: Me | ((accountKey: CryptoKey) => Promise<Me>) = {}) {
  const accountKey = await newAccountKey();
  const answer = typeof me === 'function' ? await me(accountKey) : me;
  const world = fakeAccountWorld({ 'GET /api/me': () => (answer === 'offline' || answer === 'hang' ? answer : [200, { user: { id: 'u1', ...answer } }]) });
  world.sessions.saveSession({ token: 't1', user: { id: 'u1' }, syncVer: 0 });
  await world.sessions.storeSyncKey(accountKey);
  const stored: { pubKey: string; encPriv: string }[] = [];
  const storeKeys = async (pubKey: string, encPriv: string) => void stored.push({ pubKey, encPriv });
  const keys = createKeyPair({ client: world.client, loadSyncKey: () => world.sessions.loadSyncKey(), keyHolder: world.keyHolder });
  return { world, accountKey, stored, storeKeys, keys };
}

describe('ensureKeyPair', () => {
  it('makes, uploads and holds a new pair when the account has none', async () => {
    const { world, accountKey, stored, storeKeys, keys } = await signedIn();
    expect(await keys.ensureKeyPair({ id: 'u1' }, storeKeys)).toBe(true);
    expect(stored).toHaveLength(1);
    const held = world.keyHolder.get()!;
    expect(await openText(accountKey, stored[0]!.encPriv)).toBe(held);
    expect(JSON.parse(stored[0]!.pubKey)).toMatchObject({ kty: 'EC', crv: 'P-256' });
    // The uploaded public key belongs to the held private key.
    expect(await openEnvelope(JSON.parse(held), await sealForUser(stored[0]!.pubKey, 'x'))).toBe('x');
    expect(world.calls.map((c) => [c.route, c.bearer])).toEqual([['GET /api/me', 't1']]);

    expect(await keys.ensureKeyPair({ id: 'u1' }, storeKeys)).toBe(true);
    expect(world.calls).toHaveLength(1);
  });

  it('opens the stored pair, from the service or else from the record passed in', async () => {
    const sealedAlice = async (k: CryptoKey) => ({ pubKey: alice.pubKey, encPriv: await sealText(k, alice.privText) });
    const fromService = await signedIn(sealedAlice);
    const offline = await signedIn('offline');
    const cases: [string, typeof fromService, User][] = [
      ['from the service', fromService, { id: 'u1' }],
      ['from the record passed in', offline, { id: 'u1', ...(await sealedAlice(offline.accountKey)) }],
    ];
    for (const [what, { world, stored, storeKeys, keys }, passed] of cases) {
      expect(await keys.ensureKeyPair(passed, storeKeys), what).toBe(true);
      expect(world.keyHolder.get(), what).toBe(alice.privText);
      expect(stored, what).toEqual([]);
    }
  });

  it('replaces a pair this account key cannot open', async () => {
    const otherKey = await newAccountKey();
    const { world, stored, storeKeys, keys } = await signedIn({ pubKey: alice.pubKey, encPriv: await sealText(otherKey, alice.privText) });
    expect(await keys.ensureKeyPair({ id: 'u1' }, storeKeys)).toBe(true);
    expect(stored).toHaveLength(1);
    expect(stored[0]!.pubKey).not.toBe(alice.pubKey);
    expect(world.keyHolder.get()).not.toBe(alice.privText);
  });

  it('without an account key makes nothing; a failed upload holds nothing', async () => {
    const bare = await signedIn();
    bare.world.sessions.removeSyncKey();
    expect(await bare.keys.ensureKeyPair({ id: 'u1' }, bare.storeKeys)).toBe(false);
    expect([bare.world.calls, bare.stored, bare.world.keyHolder.get()]).toEqual([[], [], null]);

    const failing = await signedIn();
    await expect(failing.keys.ensureKeyPair({ id: 'u1' }, () => Promise.reject(new Error('network')))).rejects.toThrow('network');
    expect(failing.world.keyHolder.get()).toBeNull();
  });

  it('holds nothing when the session ended while it ran', async () => {
    const { world, keys } = await signedIn();
    const storeKeys = async () => world.sessions.saveSession(null);
    expect(await keys.ensureKeyPair({ id: 'u1' }, storeKeys)).toBe(false);
    expect(world.keyHolder.get()).toBeNull();
  });
});

/** Lets real work (crypto, storage) run until `done`, without moving faked timers. */
async function settleUntil(done: () => boolean): Promise<void> {
  for (let turn = 0; !done(); turn++) {
    if (turn > 10_000) throw new Error('never came');
    await new Promise((r) => setImmediate(r));
  }
}

describe('ownPrivateKey and openForUser', () => {
  it('give null 15 s after a GET /api/me that never answers, and ask again next time', async () => {
    const { world, keys } = await signedIn('hang');
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      let result: string | null | undefined;
      void keys.ownPrivateKey().then((r) => (result = r));
      await settleUntil(() => world.calls.length === 1);
      await vi.advanceTimersByTimeAsync(14_999);
      expect(result).toBeUndefined();
      await vi.advanceTimersByTimeAsync(1);
      expect(result).toBeNull();
      expect(world.keyHolder.get()).toBeNull();
      void keys.ownPrivateKey();
      await settleUntil(() => world.calls.length === 2);
    } finally {
      vi.useRealTimers();
    }
  });

  it('fetch and open the private key once, then take it from the holder', async () => {
    const { world, keys } = await signedIn(async (k) => ({ encPriv: await sealText(k, bob.privText) }));
    const envelope = await sealForUser(bob.pubKey, 'XY34-code');
    expect(await keys.openForUser(envelope)).toBe('XY34-code');
    expect(await keys.ownPrivateKey()).toBe(bob.privText);
    expect(world.calls.map((c) => c.route)).toEqual(['GET /api/me']);
    expect(await keys.openForUser(await sealForUser(alice.pubKey, 'not for bob'))).toBeNull();
  });

  it('give null without an account key, without encPriv, offline, or with a key that does not open', async () => {
    const cases: [string, Partial<User> | 'offline', boolean][] = [
      ['no account key', { encPriv: 'whatever' }, false],
      ['no encPriv', {}, true],
      ['offline', 'offline', true],
      ['sealed under another key', { encPriv: await sealText(await newAccountKey(), bob.privText) }, true],
    ];
    for (const [what, me, withKey] of cases) {
      const { world, keys } = await signedIn(me);
      if (!withKey) world.sessions.removeSyncKey();
      expect(await keys.ownPrivateKey(), what).toBeNull();
      expect(await keys.openForUser(await sealForUser(bob.pubKey, 'x')), what).toBeNull();
      expect(world.keyHolder.get(), what).toBeNull();
    }
  });
});
