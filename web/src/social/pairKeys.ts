import type { Friend } from './friendLists';
import { parseJwk } from './keyPair';

/** The part of a friend entry that keys direct messages and the screen share. */
export type KeyedFriend = Pick<Friend, 'id' | 'pubKey'>;

export interface PairKeyDeps {
  /** The current friend list. */
  friends(): readonly KeyedFriend[];
  /** The own private key as JWK text, or null. */
  ownPrivateKey(): Promise<string | null>;
  pairKey(own: JsonWebKey, other: JsonWebKey): Promise<CryptoKey>;
}

/**
 * The own private key and a friend's public key as JWK objects; null without the friend's entry,
 * its key or the own key.
 */
export async function keysWith(friend: KeyedFriend | undefined, ownPrivateKey: () => Promise<string | null>) {
  const other = friend?.pubKey ? parseJwk(friend.pubKey) : null;
  if (!other) return null;
  const ownText = await ownPrivateKey();
  const own = ownText ? parseJwk(ownText) : null;
  return own ? { own, other } : null;
}

/** The pair keys of the signed-in session by peer; a peer without a key is asked again next time. */
export function createPairKeys(deps: PairKeyDeps) {
  const cache = new Map<string, CryptoKey>();
  // A derivation that outlives a clear belongs to the former user and is not kept.
  let epoch = 0;
  return {
    async get(peerId: string): Promise<CryptoKey | null> {
      const cached = cache.get(peerId);
      if (cached) return cached;
      const asked = epoch;
      const keys = await keysWith(deps.friends().find((f) => f.id === peerId), deps.ownPrivateKey);
      if (!keys) return null;
      const key = await deps.pairKey(keys.own, keys.other).catch(() => null);
      if (key && asked === epoch) cache.set(peerId, key);
      return key;
    },
    clear(): void {
      epoch += 1;
      cache.clear();
    },
  };
}

export type PairKeys = ReturnType<typeof createPairKeys>;
