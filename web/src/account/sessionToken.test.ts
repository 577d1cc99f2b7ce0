import { describe, expect, it } from 'vitest';
import { memoryStore } from '../api/testStores';
import { storedSessionToken } from './sessionToken';

const SESSION = JSON.stringify({ token: 'sess-9', user: { id: 'u1' }, syncVer: 1 });

describe('storedSessionToken', () => {
  it.each([
    ['a guest', {}, null],
    ['a remembered session', { local: { 'tw.session': SESSION } }, 'sess-9'],
    ['a session of this tab only', { session: { 'tw.session': SESSION } }, 'sess-9'],
    ['a broken stored session', { local: { 'tw.session': '{oops' } }, null],
    ['a remembered session beside a tab session', { local: { 'tw.session': SESSION }, session: { 'tw.session': JSON.stringify({ token: 'tab-only', user: { id: 'u2' }, syncVer: 1 }) } }, 'sess-9'],
  ])('the token of %s', (_name, stores: { local?: Record<string, string>; session?: Record<string, string> }, token) => {
    expect(storedSessionToken(memoryStore(stores.local), memoryStore(stores.session))).toBe(token);
  });
});
