// @vitest-environment happy-dom
import { act, renderHook, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { createAccountService } from './accountService';
import { fakeAccountWorld } from './testService';
import { useAccountService } from './useAccountService';

describe('useAccountService', () => {
  it('checks the session on mount and follows sign-out and sign-in', async () => {
    const world = fakeAccountWorld({
      'GET /api/me': () => [401, { error: 'unauthorized' }],
      'POST /api/auth/login': () => [200, { token: 't2', user: { id: 'u2', syncSalt: 's', syncVer: 0 } }],
    });
    world.sessions.saveSession({ token: 't1', user: { id: 'u1' }, syncVer: 0 });
    let lost = 0;
    const service = createAccountService({
      ...world,
      clientId: () => 'c-000000000000',
      lang: () => 'en',
      sessionLost: () => void (lost += 1),
      avatars: { square128: async () => '', waitForLoad: async () => undefined },
    });
    const { result } = renderHook(() => useAccountService(service));
    expect(result.current.user?.id).toBe('u1');
    await waitFor(() => expect(result.current.user).toBeNull(), { timeout: 30_000 });
    expect(lost).toBe(1);

    await act(() => result.current.login('b@c.test', 'pw').then(() => undefined));
    expect(result.current.user?.id).toBe('u2');
  });
});
