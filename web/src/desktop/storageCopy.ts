// The engine of the desktop window writes local storage to disk long after a change (51 s was
// seen), and only its clean exit writes the rest: a killed or crashed program lost what the
// interface had stored in that time. IndexedDB is on disk once its transaction completes. So
// every change of an interface key ("tw.") is copied into IndexedDB as it happens, and at start
// local storage is set back from that copy when the copy is the newer of the two.
//
// Which is newer: every copied change also counts up `tw.copySeq` in local storage, in the same
// breath as the change, and the copy stores the count it holds. Local storage reaches the disk
// in whole batches, so its count always belongs to its contents.

import { COPY_SEQ_KEY, KEY_PREFIX } from '../api/storageKeys';

/** The state of the copied keys: key to value. */
export type Items = Map<string, string>;

/** Where the copy lives (IndexedDB in the page; a fake in tests). */
export interface CopyStore {
  read(): Promise<{ seq: number; items: Items }>;
  /** Makes the copy exactly `items` at `seq`. */
  replace(seq: number, items: Items): Promise<void>;
  /** Applies changes (null removes a key) and records `seq`; resolves once it is on disk. */
  apply(seq: number, changes: Map<string, string | null>): Promise<void>;
}

const isCopied = (key: string) => key.startsWith(KEY_PREFIX) && key !== COPY_SEQ_KEY;

function copiedItems(local: Storage): Items {
  const items: Items = new Map();
  for (let i = 0; i < local.length; i++) {
    const key = local.key(i);
    if (key === null || !isCopied(key)) continue;
    const value = local.getItem(key);
    if (value !== null) items.set(key, value);
  }
  return items;
}

function seqOf(local: Storage): number {
  const seq = Number(local.getItem(COPY_SEQ_KEY));
  return Number.isSafeInteger(seq) && seq > 0 ? seq : 0;
}

/**
 * Sets local storage back from the copy when the copy is newer, else brings the copy up to local
 * storage; then copies every later change of `local`'s interface keys. The changes are caught at
 * `Storage.prototype`, so that every way the interface writes goes through it.
 */
export async function keepCopyOfLocalStorage(
  local: Storage,
  store: CopyStore,
  proto: Storage = Storage.prototype,
  stillWanted: () => boolean = () => true,
): Promise<void> {
  const copy = await store.read();
  if (!stillWanted()) return;
  let seq = seqOf(local);
  if (copy.seq > seq) {
    for (const key of copiedItems(local).keys()) if (!copy.items.has(key)) local.removeItem(key);
    for (const [key, value] of copy.items) if (local.getItem(key) !== value) local.setItem(key, value);
    seq = copy.seq;
    local.setItem(COPY_SEQ_KEY, String(seq));
  } else {
    // Not waited for: the interface may start meanwhile, and its first changes are written after it.
    void store.replace(seq, copiedItems(local)).catch(() => undefined);
  }

  // One transaction at a time: what changes while one is on its way goes in the next.
  let pending = new Map<string, string | null>();
  let writing = false;
  const flush = () => {
    if (writing || pending.size === 0) return;
    const changes = pending;
    pending = new Map();
    writing = true;
    // A copy that fails is set right at the next start: local storage then counts further.
    void store
      .apply(seq, changes)
      .catch(() => undefined)
      .then(() => {
        writing = false;
        flush();
      });
  };
  const { setItem, removeItem, clear } = proto;
  const noted = (changes: Array<[string, string | null]>) => {
    seq += 1;
    try {
      setItem.call(local, COPY_SEQ_KEY, String(seq));
    } catch {
      // Full: the change itself went in, and the copy, counting further, wins at the next start.
    }
    for (const [key, value] of changes) pending.set(key, value);
    flush();
  };
  proto.setItem = function (this: Storage, key: string, value: string) {
    setItem.call(this, key, value);
    if (this === local && isCopied(String(key))) noted([[String(key), String(value)]]);
  };
  proto.removeItem = function (this: Storage, key: string) {
    removeItem.call(this, key);
    if (this === local && isCopied(String(key))) noted([[String(key), null]]);
  };
  proto.clear = function (this: Storage) {
    const gone = this === local ? [...copiedItems(local).keys()] : [];
    clear.call(this);
    if (gone.length > 0) noted(gone.map((key) => [key, null]));
  };
}

const DB_NAME = 'parlune-storage-copy';
const ITEMS = 'items';
const META = 'meta';

const done = (request: IDBRequest) =>
  new Promise<unknown>((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });

const committed = (tx: IDBTransaction) =>
  new Promise<void>((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error);
  });

/** The copy in the page's IndexedDB; each write is flushed to disk before it completes. */
export async function indexedDbCopy(factory: IDBFactory = indexedDB): Promise<CopyStore> {
  const open = factory.open(DB_NAME, 1);
  open.onupgradeneeded = () => {
    open.result.createObjectStore(ITEMS);
    open.result.createObjectStore(META);
  };
  const db = (await done(open)) as IDBDatabase;
  const write = (fill: (items: IDBObjectStore, meta: IDBObjectStore) => void) => {
    const tx = db.transaction([ITEMS, META], 'readwrite', { durability: 'strict' });
    fill(tx.objectStore(ITEMS), tx.objectStore(META));
    return committed(tx);
  };
  return {
    async read() {
      const tx = db.transaction([ITEMS, META], 'readonly');
      const keys = done(tx.objectStore(ITEMS).getAllKeys());
      const values = done(tx.objectStore(ITEMS).getAll());
      const seq = done(tx.objectStore(META).get('seq'));
      const [k, v, s] = (await Promise.all([keys, values, seq])) as [unknown[], unknown[], unknown];
      const items: Items = new Map();
      k.forEach((key, i) => {
        if (typeof key === 'string' && isCopied(key) && typeof v[i] === 'string') items.set(key, v[i] as string);
      });
      return { seq: typeof s === 'number' && Number.isSafeInteger(s) && s > 0 ? s : 0, items };
    },
    replace: (seq, items) =>
      write((store, meta) => {
        store.clear();
        for (const [key, value] of items) store.put(value, key);
        meta.put(seq, 'seq');
      }),
    apply: (seq, changes) =>
      write((store, meta) => {
        for (const [key, value] of changes) {
          if (value === null) store.delete(key);
          else store.put(value, key);
        }
        meta.put(seq, 'seq');
      }),
  };
}

/** How long the start waits for the copy before it goes on without one. */
export const COPY_WAIT_MS = 5_000;

/**
 * The start of the desktop interface: local storage set back from the copy, and the copy kept.
 * Resolves in every case, at the latest after COPY_WAIT_MS: a copy that cannot be had never keeps
 * the interface from starting.
 */
export function startStorageCopy(win: Window = window, waitMs = COPY_WAIT_MS): Promise<void> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<'late'>((resolve) => {
    timer = setTimeout(() => resolve('late'), waitMs);
  });
  let gaveUp = false;
  const kept = (async () => {
    const store = await indexedDbCopy(win.indexedDB);
    // Too late, the interface has read local storage already: setting it back now would change
    // it under the running interface.
    const proto = Object.getPrototypeOf(win.localStorage) as Storage;
    await keepCopyOfLocalStorage(win.localStorage, store, proto, () => !gaveUp);
  })().catch(() => undefined);
  return Promise.race([kept, late]).then((first) => {
    if (first === 'late') gaveUp = true;
    clearTimeout(timer);
  });
}
