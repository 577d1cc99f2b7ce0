import { describe, expect, it } from 'vitest';
import { COPY_SEQ_KEY } from '../api/storageKeys';
import { keepCopyOfLocalStorage, type CopyStore, type Items } from './storageCopy';

/** Local storage as the engine keeps it: its own prototype, so each test patches its own. */
function memoryStorageClass() {
  return class MemoryStorage implements Storage {
    data = new Map<string, string>();
    get length() {
      return this.data.size;
    }
    key(i: number) {
      return [...this.data.keys()][i] ?? null;
    }
    getItem(key: string) {
      return this.data.get(key) ?? null;
    }
    setItem(key: string, value: string) {
      if (value === 'too big') throw new DOMException('full', 'QuotaExceededError');
      this.data.set(key, value);
    }
    removeItem(key: string) {
      this.data.delete(key);
    }
    clear() {
      this.data.clear();
    }
    [name: string]: unknown;
  };
}

/** The copy, with the writes it was asked for; a write can be held back or made to fail. */
class FakeCopy implements CopyStore {
  seq = 0;
  items: Items = new Map();
  applied: Array<{ seq: number; changes: Array<[string, string | null]> }> = [];
  hold: Array<() => void> = [];
  holding = false;
  failNext = false;
  async read() {
    return { seq: this.seq, items: new Map(this.items) };
  }
  async replace(seq: number, items: Items) {
    this.seq = seq;
    this.items = new Map(items);
  }
  async apply(seq: number, changes: Map<string, string | null>) {
    if (this.holding) await new Promise<void>((go) => this.hold.push(go));
    this.applied.push({ seq, changes: [...changes] });
    if (this.failNext) {
      this.failNext = false;
      throw new Error('disk full');
    }
    for (const [key, value] of changes) {
      if (value === null) this.items.delete(key);
      else this.items.set(key, value);
    }
    this.seq = seq;
  }
}

const settle = () => new Promise((r) => setTimeout(r, 0));

function setUp(local: Record<string, string> = {}) {
  const Storage = memoryStorageClass();
  const storage = new Storage();
  for (const [k, v] of Object.entries(local)) storage.data.set(k, v);
  return { Storage, storage, copy: new FakeCopy() };
}

describe('the copy of local storage in IndexedDB', () => {
  it('sets local storage back from a newer copy: changed, added and removed keys, others untouched', async () => {
    const { Storage, storage, copy } = setUp({ 'tw.lang': '"en"', 'tw.gone': 'x', [COPY_SEQ_KEY]: '3', other: 'mine' });
    copy.seq = 5;
    copy.items = new Map([['tw.lang', '"tr"'], ['tw.pttKey', '"F9"']]);
    await keepCopyOfLocalStorage(storage, copy, Storage.prototype);
    expect(Object.fromEntries(storage.data)).toEqual({ 'tw.lang': '"tr"', 'tw.pttKey': '"F9"', [COPY_SEQ_KEY]: '5', other: 'mine' });
    // The copy was the newer: it stays as it was.
    expect(copy.seq).toBe(5);
  });

  it.each([
    ['newer', '7', 7],
    ['as new', '5', 5],
    ['without a count (stored before the copy existed)', null, 0],
    ['with a count that is no count', 'many', 0],
  ])('brings the copy up to local storage when local storage is %s', async (_, stored, seq) => {
    const { Storage, storage, copy } = setUp({ 'tw.lang': '"tr"', 'tw.rooms': '[]', other: 'x', ...(stored ? { [COPY_SEQ_KEY]: stored } : {}) });
    copy.seq = Math.min(seq, 5);
    copy.items = new Map([['tw.lang', '"en"'], ['tw.old', '1']]);
    await keepCopyOfLocalStorage(storage, copy, Storage.prototype);
    expect(copy.seq).toBe(seq);
    expect(Object.fromEntries(copy.items)).toEqual({ 'tw.lang': '"tr"', 'tw.rooms': '[]' });
    expect(storage.getItem('tw.lang')).toBe('"tr"');
  });

  it('copies each change of an interface key as it happens, counting in local storage with it', async () => {
    const { Storage, storage, copy } = setUp({ 'tw.a': '1', 'tw.b': '2', other: 'x' });
    const session = new Storage();
    await keepCopyOfLocalStorage(storage, copy, Storage.prototype);
    storage.setItem('tw.lang', '"tr"');
    await settle();
    expect(copy.applied).toEqual([{ seq: 1, changes: [['tw.lang', '"tr"']] }]);
    expect(storage.getItem(COPY_SEQ_KEY)).toBe('1');
    storage.removeItem('tw.a');
    await settle();
    expect(copy.applied.at(-1)).toEqual({ seq: 2, changes: [['tw.a', null]] });
    // Not copied: other keys, other storage (session storage), and a write the storage refused.
    storage.setItem('other', 'y');
    session.setItem('tw.session', '{}');
    expect(() => storage.setItem('tw.big', 'too big')).toThrow();
    await settle();
    expect(copy.applied).toHaveLength(2);
    expect(session.getItem(COPY_SEQ_KEY)).toBeNull();
    // Clearing removes every copied key and keeps counting.
    storage.clear();
    await settle();
    expect(copy.applied.at(-1)).toEqual({ seq: 3, changes: [['tw.b', null], ['tw.lang', null]] });
    expect(Object.fromEntries(storage.data)).toEqual({ [COPY_SEQ_KEY]: '3' });
    expect(copy.items.size).toBe(0);
  });

  it('writes one change at a time, the changes made meanwhile together, and goes on after a failed write', async () => {
    const { Storage, storage, copy } = setUp();
    await keepCopyOfLocalStorage(storage, copy, Storage.prototype);
    copy.holding = true;
    storage.setItem('tw.x', '1');
    storage.setItem('tw.y', '1');
    storage.setItem('tw.x', '2');
    await settle();
    expect(copy.hold).toHaveLength(1);
    copy.holding = false;
    copy.failNext = true;
    copy.hold.shift()!();
    await settle();
    await settle();
    expect(copy.applied).toEqual([
      { seq: 1, changes: [['tw.x', '1']] },
      { seq: 3, changes: [['tw.y', '1'], ['tw.x', '2']] },
    ]);
    storage.setItem('tw.z', '1');
    await settle();
    expect(copy.applied.at(-1)).toEqual({ seq: 4, changes: [['tw.z', '1']] });
  });

  it('brings back after a kill what local storage had not written, and a failed copy is set right at the next start', async () => {
    const { Storage, storage, copy } = setUp({ 'tw.lang': '"en"' });
    await keepCopyOfLocalStorage(storage, copy, Storage.prototype);
    const onDisk = new Map(storage.data);
    storage.setItem('tw.lang', '"tr"');
    storage.setItem('tw.pttKey', '"F9"');
    await settle();

    // Killed: the engine had written local storage before these changes, the copy after them.
    const next = setUp(Object.fromEntries(onDisk));
    await keepCopyOfLocalStorage(next.storage, copy, next.Storage.prototype);
    expect(next.storage.getItem('tw.lang')).toBe('"tr"');
    expect(next.storage.getItem('tw.pttKey')).toBe('"F9"');

    // The copy's write failed, local storage kept the change: the copy takes it at the next start.
    copy.failNext = true;
    next.storage.setItem('tw.lang', '"de"');
    await settle();
    expect(copy.items.get('tw.lang')).toBe('"tr"');
    const third = setUp(Object.fromEntries(next.storage.data));
    await keepCopyOfLocalStorage(third.storage, copy, third.Storage.prototype);
    expect(third.storage.getItem('tw.lang')).toBe('"de"');
    expect(copy.items.get('tw.lang')).toBe('"de"');
  });
});
