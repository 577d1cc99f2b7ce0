// @vitest-environment happy-dom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { User } from '../account/sessionRecord';
import type { OpenRoom } from './friendLists';
import { fakeFriendsWorld, noStoreKeys } from './testFriends';
import { useFriendsService } from './useFriendsService';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('useFriendsService', () => {
  it('follows the user and the open room, and stops its loop when it ends', async () => {
    const world = fakeFriendsWorld({
      'GET /api/friends': () => [200, { incoming: [{ fid: 'f1', displayName: 'Bo' }] }],
      'POST /api/me/presence': () => [200, {}],
    });
    const account = { storeKeys: noStoreKeys };
    const { result, rerender, unmount } = renderHook(({ user, room }: { user: User | null; room: OpenRoom | null }) => useFriendsService(world.service, user, account, room), {
      initialProps: { user: { id: 'u1' } as User | null, room: { code: 'QZ7K2M', title: 'Evening' } as OpenRoom | null },
    });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(world.sent[0]!.body).toEqual({ room: 'QZ7K2M', title: 'Evening' });
    expect([result.current.incoming.length, result.current.pendingCount]).toEqual([1, 1]);
    expect(typeof result.current.invite).toBe('function');

    rerender({ user: { id: 'u1', displayName: 'new copy' }, room: null });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(world.routesSent(), 'leaving the room beats; the same user does not restart').toEqual(['POST /api/me/presence', 'GET /api/friends', 'POST /api/me/presence']);

    unmount();
    await vi.advanceTimersByTimeAsync(2 * 20_000);
    expect(world.sent).toHaveLength(3);
  });

  it('empties the lists at once when the user signs out', async () => {
    const world = fakeFriendsWorld({ 'GET /api/friends': () => [200, { incoming: [{ fid: 'f1', displayName: 'Bo' }] }] });
    const account = { storeKeys: noStoreKeys };
    const { result, rerender } = renderHook(({ user }: { user: User | null }) => useFriendsService(world.service, user, account, null), {
      initialProps: { user: { id: 'u1' } as User | null },
    });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(result.current.pendingCount).toBe(1);
    world.token = null;
    rerender({ user: null });
    expect([result.current.incoming, result.current.pendingCount]).toEqual([[], 0]);
  });
});
