import { beforeAll } from 'vitest';

/** An extractable ECDH P-256 pair as the account holds it: JWK objects and their JSON texts. */
export async function newKeyPair() {
  const pair = await crypto.subtle.generateKey({ name: 'ECDH', namedCurve: 'P-256' }, true, ['deriveKey', 'deriveBits']);
  const [pub, priv] = await Promise.all([crypto.subtle.exportKey('jwk', pair.publicKey), crypto.subtle.exportKey('jwk', pair.privateKey)]);
  return { pub, priv, pubKey: JSON.stringify(pub), privText: JSON.stringify(priv) };
}

export type TestKeyPair = Awaited<ReturnType<typeof newKeyPair>>;

/** One key pair per name for the tests of a file, made before they run. */
export function useKeyPairs<N extends string>(...names: N[]): Record<N, TestKeyPair> {
  const pairs = {} as Record<N, TestKeyPair>;
  beforeAll(async () => {
    for (const name of names) pairs[name] = await newKeyPair();
  });
  return pairs;
}
