export type KeyValueStore = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

/** Storage that is missing, disabled or full reads as empty and refuses writes quietly. */
export function readItem(store: KeyValueStore, key: string): string | null {
  try {
    return store.getItem(key);
  } catch {
    return null;
  }
}

export function writeItem(store: KeyValueStore, key: string, value: string): void {
  try {
    store.setItem(key, value);
  } catch {
    // Full or disabled storage: the value lives for this call only.
  }
}

export function removeItem(store: KeyValueStore, key: string): void {
  try {
    store.removeItem(key);
  } catch {
    // Disabled storage holds nothing to remove.
  }
}

/** The page's own storage, looked up at each use (it may be unavailable at load). */
export function browserStorage(kind: 'localStorage' | 'sessionStorage'): KeyValueStore {
  return {
    getItem: (key) => globalThis[kind].getItem(key),
    setItem: (key, value) => globalThis[kind].setItem(key, value),
    removeItem: (key) => globalThis[kind].removeItem(key),
  };
}
