// @vitest-environment happy-dom
import { act, renderHook, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { AUTOSTART_KEY } from '../api/storageKeys';
import { memoryStore } from '../api/testStores';
import { MOUNTS } from '../testMounts';
import * as autostartBindings from './autostart';
import type { AutostartDeps } from './autostartSetting';
import { fakeBridge, PATIENT } from './testBridge';
import { useAutostartSetting } from './useAutostartSetting';

const ENABLE = 'plugin:autostart|enable';
const DISABLE = 'plugin:autostart|disable';
const IS_ENABLED = 'plugin:autostart|is_enabled';

function setup(wrapper: (typeof MOUNTS)[number][1], stored: string | null, entry = false, withShell = true) {
  const fake = fakeBridge();
  let exists = entry;
  fake.on(ENABLE, () => void (exists = true));
  fake.on(DISABLE, () => void (exists = false));
  fake.on(IS_ENABLED, () => exists);
  const store = memoryStore(stored === null ? {} : { [AUTOSTART_KEY]: stored });
  const log = { warn: vi.fn() };
  let loads = 0;
  const deps: AutostartDeps = {
    bridge: withShell ? fake.bridge : null,
    load: async () => (loads++, autostartBindings),
    store,
    log,
  };
  const hook = renderHook(() => useAutostartSetting(() => deps), { wrapper });
  return { fake, store, log, hook, entry: () => exists, loads: () => loads };
}

describe.each(MOUNTS)('starting with the system, %s', (_mount, wrapper) => {
  it.each([
    // stored, entry before, enabled, entry after, stored after
    [null, false, true, true, '1'],
    ['1', false, true, true, '1'],
    ['0', true, false, false, '0'],
    ['0', false, false, false, '0'],
    ['', true, false, false, ''],
    ['true', true, false, false, 'true'],
  ] as const)('applies the stored %j (entry %s) at start: enabled %s, entry %s, stored %j', async (stored, before, enabled, after, storedAfter) => {
    const { hook, entry, store } = setup(wrapper, stored, before);
    await waitFor(() => expect(hook.result.current.enabled).not.toBeNull(), PATIENT);
    expect(hook.result.current).toMatchObject({ enabled, supported: true });
    expect(entry()).toBe(after);
    expect(store.data.get(AUTOSTART_KEY)).toBe(storedAfter);
  });

  it('shows off and keeps the stored choice when the shell refuses at start', async () => {
    const { fake, hook, log, store } = setup(wrapper, '1');
    fake.on(ENABLE, () => {
      throw 'permission denied';
    });
    await waitFor(() => expect(hook.result.current.enabled).toBe(false), PATIENT);
    expect(log.warn).toHaveBeenCalledWith('autostart', 'permission denied');
    expect(store.data.get(AUTOSTART_KEY)).toBe('1');
  });

  it('toggles the entry and the stored choice, and changes nothing when the shell refuses', async () => {
    const { fake, hook, entry, store, log } = setup(wrapper, null);
    await waitFor(() => expect(hook.result.current.enabled).toBe(true), PATIENT);
    await act(() => hook.result.current.toggle());
    expect([hook.result.current.enabled, entry(), store.data.get(AUTOSTART_KEY)]).toEqual([false, false, '0']);

    fake.on(ENABLE, () => {
      throw 'no autostart folder';
    });
    await act(() => hook.result.current.toggle());
    expect([hook.result.current.enabled, entry(), store.data.get(AUTOSTART_KEY)]).toEqual([false, false, '0']);
    expect(log.warn).toHaveBeenCalledWith('autostart toggle', 'no autostart folder');
  });

  it('is unsupported and off in a plain browser, and calls nothing', async () => {
    const { fake, hook, store, loads } = setup(wrapper, null, false, false);
    await waitFor(() => expect(hook.result.current.enabled).toBe(false), PATIENT);
    await act(() => hook.result.current.toggle());
    expect(hook.result.current).toMatchObject({ enabled: false, supported: false });
    expect([fake.commands, loads(), store.data.size]).toEqual([[], 0, 0]);
  });
});
