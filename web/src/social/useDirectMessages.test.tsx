import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { User } from '../account/sessionRecord';
import { MOUNTS } from '../testMounts';
import { DirectMessages } from './directMessages';
import type { PollReply } from './dmPoll';
import { DmShare } from './dmShare';
import type { Friend } from './friendLists';
import { useDirectMessages, useDmShare } from './useDirectMessages';

function pollingStore() {
  const polls: AbortSignal[] = [];
  const dm = new DirectMessages<Friend>({
    api: {
      history: async () => [],
      read: async () => {},
      remove: async () => {},
      send: async () => null,
      poll: (_since: number, signal: AbortSignal) => {
        polls.push(signal);
        return new Promise<PollReply>((_ok, fail) => signal.addEventListener('abort', () => fail(new DOMException('aborted', 'AbortError'))));
      },
    },
    ownPrivateKey: async () => null,
    pairKey: async () => ({}) as CryptoKey,
    now: () => 0,
    setTimeout: (run, ms) => setTimeout(run, ms),
  });
  return { dm, polls, live: () => polls.filter((s) => !s.aborted).length };
}

const ada = { id: 'ada' } as User;
const bo: Friend = { id: 'bo', fid: 'f1', displayName: 'Bo', online: true };

describe.each(MOUNTS)('the direct-message hooks in the shell, %s', (_mount, wrapper) => {
  it('run one poll while signed in, none after sign-out or the shell\'s end', async () => {
    const { dm, polls, live } = pollingStore();
    const incoming = vi.fn();
    const { result, rerender, unmount } = renderHook(({ user }) => useDirectMessages(dm, user, [bo], incoming), {
      wrapper,
      initialProps: { user: ada as User | null },
    });
    expect(live()).toBe(1);
    await act(() => expect(result.current.send('bo', 'hi')).rejects.toMatchObject({ code: 'no_keys' }));
    rerender({ user: null });
    expect(live()).toBe(0);
    rerender({ user: { id: 'cy' } as User });
    expect(live()).toBe(1);
    unmount();
    expect([live(), polls.length > 1]).toEqual([0, true]);
    expect(result.current.threads.size).toBe(0);
  });

  it('the share hook refuses a share while signed out and leaves the share at sign-out', async () => {
    const share = new DmShare({
      requestShareToken: async () => ({ url: 'ws://x', token: 't' }),
      ownPrivateKey: async () => null,
      pairSecret: async () => 'k',
      // Signed out, the share never gets as far as its room.
      loadKit: () => Promise.reject(new Error('no share room here')),
    });
    const stop = vi.spyOn(share, 'stop');
    const { result, rerender } = renderHook(({ user }) => useDmShare(share, user), { wrapper, initialProps: { user: null as User | null } });
    await act(() => expect(result.current.start(bo)).rejects.toMatchObject({ code: 'unauthorized', status: 401 }));
    rerender({ user: ada });
    stop.mockClear();
    rerender({ user: null });
    expect(stop).toHaveBeenCalledTimes(1);
    expect(result.current.session).toBeNull();
  });
});
