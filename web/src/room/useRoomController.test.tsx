import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { MOUNTS } from '../testMounts';
import { fakeDeps, hostDeps } from './testController';
import { useRoomController } from './useRoomController';

describe.each(MOUNTS)('the room controller in the shell, %s', (_mount, wrapper) => {
  it('renders every change, formats the invite, and leaves when the shell goes', async () => {
    const fakes = fakeDeps();
    const { result, unmount } = renderHook(() => useRoomController({ pttKey: 'F9', noise: false }, () => hostDeps(fakes.deps)), { wrapper });
    expect(result.current).toMatchObject({ status: 'idle', inviteCode: null, pttKey: 'F9', noise: false, pttHeld: false, micOn: true });

    const before = result.current;
    await act(() => result.current.join({ invite: 'abcdef ghjklmnp', name: 'Ada', micOn: false, noise: true }));
    expect(result.current).toMatchObject({ status: 'connected', inviteCode: 'ABCDEF-GHJKLMNP', title: 'Den', micOn: false, noise: true });
    await act(() => result.current.toggleMic());
    expect(result.current.micOn).toBe(true);
    // A new view each change, the same operations: a member row handed the volume setter is not drawn again for it.
    expect(result.current).not.toBe(before);
    expect([result.current.setPeerVolume, result.current.toggleMic, result.current.leave]).toEqual([before.setPeerVolume, before.toggleMic, before.leave]);
    expect(result.current.peers.map((p) => [p.identity, p.micOn])).toEqual([['me', true]]);

    unmount();
    await act(async () => {});
    expect(fakes.lastRoom().disconnects).toBe(1);
  });
});
