import { describe, expect, it, vi } from 'vitest';
import { memoryStore, refusingStore } from '../api/testStores';
import { createSessionStore } from './sessionStore';
import { deriveSyncKey, exportSyncKey } from './syncCrypto';

// Key derivation is slow on purpose; a loaded machine needs longer than the default.
vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

const record = (token = 'tok') => ({ token, user: { id: 'u1', displayName: 'Ada' }, syncVer: 3 });
const text = (value: unknown) => JSON.stringify(value);

function stores(local: Record<string, string> = {}, session: Record<string, string> = {}) {
  const l = memoryStore(local);
  const s = memoryStore(session);
  return { l, s, store: createSessionStore({ local: l, session: s }) };
}

describe('session store', () => {
  it.each([
    ['a valid record', text(record()), 'tok'],
    ['no user', text({ token: 'tok', syncVer: 1 }), null],
    ['a token that is not text', text({ token: 5, user: { id: 'u1' } }), null],
    ['a user without id', text({ token: 'tok', user: {} }), null],
    ['broken JSON', '{"token":', null],
    ['JSON null', 'null', null],
  ])('reads %s as token %s', (_name, stored, token) => {
    expect(stores({ 'tw.session': stored }).store.sessionToken()).toBe(token);
  });

  it('tells its listeners when another tab changes the session, the account key or clears the storage, and nothing else', () => {
    const l = memoryStore({ 'tw.session': text(record('A')) });
    const events = new EventTarget();
    const store = createSessionStore({ local: l, session: memoryStore(), events });
    const heard: Array<string | null> = [];
    store.subscribe(() => heard.push(store.sessionToken()));
    const write = (key: string | null, value?: string) => {
      if (key !== null && value !== undefined) l.setItem(key, value);
      events.dispatchEvent(Object.assign(new Event('storage'), { key }));
    };
    write('tw.session', text({ ...record('B'), user: { id: 'u2' } }));
    write('tw.synckey', 'other key');
    write('tw.lang', '"tr"');
    write(null);
    expect(heard).toEqual(['B', 'B', 'B']);
  });

  it('tells who follows a change of who is signed in made elsewhere: another tab, or a storage cleared under the page', async () => {
    const l = memoryStore({ 'tw.session': text(record('A')) });
    const events = new EventTarget();
    const store = createSessionStore({ local: l, session: memoryStore(), events });
    const heard: Array<string | null> = [];
    const all: Array<string | null> = [];
    store.subscribeElsewhere(() => heard.push(store.sessionToken()));
    store.subscribe(() => all.push(store.sessionToken()));
    const other = (key: string | null, value?: string) => {
      if (key !== null && value !== undefined) l.setItem(key, value);
      events.dispatchEvent(Object.assign(new Event('storage'), { key }));
    };

    other('tw.session', text({ ...record('A'), syncVer: 9 }));
    expect(heard, 'the same session with a new version').toEqual([]);
    other('tw.session', text({ ...record('B'), user: { id: 'u2' } }));
    expect(heard).toEqual(['B']);
    store.saveSession(record('C'));
    store.saveSession(null);
    expect(heard, 'this tab\'s own sign-in and sign-out').toEqual(['B']);

    // Cleared here, without an event: the next read notices, and both kinds of listeners hear it.
    store.saveSession(record('D'));
    l.removeItem('tw.session');
    all.length = 0;
    expect(store.loadSession()).toBeNull();
    await Promise.resolve();
    expect(heard).toEqual(['B', null]);
    expect(all).toEqual([null]);
    store.loadSession();
    await Promise.resolve();
    expect(heard, 'heard once').toEqual(['B', null]);
  });

  it('passes on a refusal of the stored session only, not of a token it no longer holds', () => {
    const { store } = stores({ 'tw.session': text(record('A')) });
    let refused = 0;
    store.subscribeRejected(() => refused++);
    store.rejected('old');
    expect(refused).toBe(0);
    store.rejected('A');
    expect(refused).toBe(1);
  });

  it('keeps a change to the stored session where that session is, whatever this tab chose', () => {
    // This tab signed in without remembering; another tab then signed in remembered.
    const { l, s: own, store } = stores({}, { 'tw.session': text(record('mine')) });
    expect(store.choice()).toBe('session');
    l.setItem('tw.session', text(record('theirs')));
    store.setSyncVer(9);
    expect(JSON.parse(l.getItem('tw.session')!)).toMatchObject({ token: 'theirs', syncVer: 9 });
    expect(JSON.parse(own.getItem('tw.session')!)).toMatchObject({ token: 'mine', syncVer: 3 });
    // A new sign-in still goes where the person chose.
    store.saveSession(record('next'));
    expect([l.getItem('tw.session'), JSON.parse(own.getItem('tw.session')!).token]).toEqual([null, 'next']);
  });

  it('looks in local storage first and falls back to session storage', () => {
    expect(stores({ 'tw.session': text(record('L')) }, { 'tw.session': text(record('S')) }).store.sessionToken()).toBe('L');
    expect(stores({ 'tw.session': 'junk' }, { 'tw.session': text(record('S')) }).store.sessionToken()).toBe('S');
  });

  it('starts with the storage that already holds a session of this run', () => {
    expect(stores().store.choice()).toBe('local');
    expect(stores({}, { 'tw.session': text(record()) }).store.choice()).toBe('session');
  });

  it('saves into the chosen storage only, moves between them, and clears both', () => {
    const { l, s, store } = stores({ 'tw.session': text(record('old')) });
    store.setChoice('session');
    store.saveSession(record('new'));
    expect([l.data.has('tw.session'), JSON.parse(s.data.get('tw.session')!).token]).toEqual([false, 'new']);
    store.setSyncVer(9);
    expect(store.loadSession()).toEqual({ ...record('new'), syncVer: 9 });
    store.setChoice('local');
    store.saveSession(record('back'));
    expect([l.data.has('tw.session'), s.data.has('tw.session')]).toEqual([true, false]);
    store.saveSession(null);
    expect([l.data.size, s.data.size]).toEqual([0, 0]);
    store.setSyncVer(4);
    expect(store.loadSession()).toBeNull();
  });

  it('keeps the account key in the chosen storage, reads local first, and removes it from both', async () => {
    const key = await deriveSyncKey('pw', 'salt');
    const { l, s, store } = stores();
    store.setChoice('session');
    await store.storeSyncKey(key);
    expect([l.data.has('tw.synckey'), s.data.get('tw.synckey')]).toEqual([false, await exportSyncKey(key)]);
    const loaded = await store.loadSyncKey();
    expect(await exportSyncKey(loaded!)).toBe(await exportSyncKey(key));
    l.data.set('tw.synckey', 'garbage');
    expect(await store.loadSyncKey()).toBeNull();
    // Storing anew drops the key an earlier sign-in left in the other storage.
    await store.storeSyncKey(key);
    expect(l.data.has('tw.synckey')).toBe(false);
    store.removeSyncKey();
    expect([l.data.size, s.data.size]).toEqual([0, 0]);
  });

  it('storage that refuses everything reads as signed out and never raises', async () => {
    const store = createSessionStore({ local: refusingStore(), session: refusingStore() });
    store.saveSession(record());
    await store.storeSyncKey(await deriveSyncKey('pw', 'salt'));
    store.removeSyncKey();
    expect([store.loadSession(), await store.loadSyncKey()]).toEqual([null, null]);
  });
});
