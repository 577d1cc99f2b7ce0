import { act, renderHook, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import * as processBindings from '../../desktop/process';
import { deferred, fakeBridge, PATIENT } from '../../desktop/testBridge';
import * as updaterBindings from '../../desktop/updater';
import { useUpdateService } from '../../desktop/useUpdateService';
import type { RoomStatus } from '../../room/roomController';
import { MOUNTS } from '../../testMounts';
import { useUpdateFlow } from './useUpdateFlow';

const CHECK = 'plugin:updater|check';
const INSTALL = 'plugin:updater|download_and_install';

function setup(wrapper: (typeof MOUNTS)[number][1], status: RoomStatus) {
  const fake = fakeBridge();
  fake.on(CHECK, () => ({ rid: 1, currentVersion: '0.1.63', version: '0.2.0', date: null, body: '', rawJson: {} }));
  const reports: string[] = [];
  const hook = renderHook(
    ({ status }) => {
      const update = useUpdateService(
        (_level, message) => reports.push(message),
        (report) => ({
          bridge: fake.bridge,
          loadUpdater: async () => updaterBindings,
          loadProcess: async () => processBindings,
          report,
          log: { warn: () => {}, error: () => {} },
          network: new EventTarget(),
        }),
      );
      const flow = useUpdateFlow(update, status);
      return { update, due: flow.due, leave: flow.leave };
    },
    { initialProps: { status }, wrapper },
  );
  return { fake, hook, reports };
}

describe.each(MOUNTS)('installing an update when it becomes due, %s', (_mount, wrapper) => {
  it.each(['idle', 'connecting'] as const)('installs at once what the start check finds while %s', async (status) => {
    const { fake, hook } = setup(wrapper, status);
    await waitFor(() => expect(fake.count(INSTALL)).toBe(1), PATIENT);
    expect(hook.result.current.due).toBe(true);
    expect(hook.result.current.update).toMatchObject({ installing: true, available: { version: '0.2.0', notes: '' } });
  });

  it('waits while a room is open and installs once it is left', async () => {
    const { fake, hook } = setup(wrapper, 'connected');
    await waitFor(() => expect(hook.result.current.update.available).not.toBeNull(), PATIENT);
    hook.rerender({ status: 'reconnecting' });
    await act(() => hook.result.current.update.check());
    expect([hook.result.current.due, fake.count(INSTALL)]).toEqual([false, 0]);
    hook.rerender({ status: 'idle' });
    await waitFor(() => expect(fake.count(INSTALL)).toBe(1), PATIENT);
    expect(hook.result.current.due).toBe(true);
  });

  it('does not retry a failed installation by itself while the update stays due', async () => {
    const { fake, hook, reports } = setup(wrapper, 'idle');
    fake.on(INSTALL, () => {
      throw 'connection reset';
    });
    await waitFor(() => expect(hook.result.current.update.error).toBe('connection reset'), PATIENT);
    expect(reports).toEqual(['update failed: connection reset']);
    hook.rerender({ status: 'connecting' });
    await act(() => hook.result.current.update.check());
    expect(fake.count(INSTALL)).toBe(1);
  });

  it('lets the person go on after a failed installation, until a check finds another version', async () => {
    const { fake, hook } = setup(wrapper, 'idle');
    const download = deferred();
    fake.on(INSTALL, () => download.promise);
    await waitFor(() => expect(hook.result.current.update.installing).toBe(true), PATIENT);
    // Not while it installs: only a failure lets the person leave.
    act(() => hook.result.current.leave());
    expect(hook.result.current.due).toBe(true);
    download.reject('the update package does not match its signature');
    await waitFor(() => expect(hook.result.current.update.error).not.toBeNull(), PATIENT);
    act(() => hook.result.current.leave());
    expect(hook.result.current.due).toBe(false);
    // The same version found again stays left; another version is offered and installed.
    await act(() => hook.result.current.update.check());
    expect([hook.result.current.due, fake.count(INSTALL)]).toEqual([false, 1]);
    fake.on(CHECK, () => ({ rid: 2, currentVersion: '0.1.63', version: '0.2.1', date: null, body: '', rawJson: {} }));
    await act(() => hook.result.current.update.check());
    expect(hook.result.current.due).toBe(true);
    await waitFor(() => expect(fake.count(INSTALL)).toBe(2), PATIENT);
    expect(fake.commands.filter(([cmd]) => cmd === INSTALL).map(([, args]) => args.rid)).toEqual([1, 2]);
  });
});
