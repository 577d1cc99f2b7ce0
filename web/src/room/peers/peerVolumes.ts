import { readItem, writeItem, type KeyValueStore } from '../../api/storage';
import { VOLUME_KEY_PREFIX } from '../../api/storageKeys';

/** A playback volume in [0, 1]; anything that is no finite number counts as full volume. */
export function clampVolume(value: number): number {
  return Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 1;
}

/** The volume stored for a client id; 1 without a client id or a readable value. */
export function storedVolume(store: KeyValueStore, cid: string | null): number {
  const text = cid === null ? null : readItem(store, VOLUME_KEY_PREFIX + cid);
  return text === null || text.trim() === '' ? 1 : clampVolume(Number(text));
}

export function storeVolume(store: KeyValueStore, cid: string, volume: number): void {
  writeItem(store, VOLUME_KEY_PREFIX + cid, String(volume));
}
