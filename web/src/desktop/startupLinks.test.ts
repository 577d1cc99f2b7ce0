// @vitest-environment happy-dom
import { renderHook, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { Invite } from '../crypto/inviteCode';
import { MOUNTS } from '../testMounts';
import * as deepLinkBindings from './deepLink';
import { watchStartupLinks, type StartupLinksDeps } from './startupLinks';
import { deferred, fakeBridge, PATIENT } from './testBridge';
import { useStartupLinks } from './useStartupLinks';

const GET = 'plugin:deep-link|get_current';
const EVENT = 'deep-link://new-url';
const A = 'parlune://join/ABCDEF-GHJKLMNP';
const B = 'tarnwicklive://join/QRSTUV-WXYZ2345';
const inviteA = { room: 'ABCDEF', secret: 'GHJKLMNP' };
const inviteB = { room: 'QRSTUV', secret: 'WXYZ2345' };

function setup() {
  const fake = fakeBridge();
  const got: Invite[] = [];
  let loads = 0;
  const deps: StartupLinksDeps = { bridge: fake.bridge, load: async () => (loads++, deepLinkBindings) };
  return { fake, got, deps, loads: () => loads };
}

describe('start-up links', () => {
  it('subscribes before reading, so a second launch during the start is kept, and delivers its link once', async () => {
    const { fake, got, deps } = setup();
    const read = deferred<unknown>();
    fake.on(GET, () => read.promise);
    const stop = watchStartupLinks(deps, (invite) => got.push(invite));
    await waitFor(() => expect(fake.names()).toEqual(['plugin:event|listen', GET]), PATIENT);
    // A second launch while the read is under way: the shell then answers the read with its link.
    fake.emit(EVENT, [B]);
    read.resolve([B]);
    await waitFor(() => expect(got).toEqual([inviteB]), PATIENT);
    // Later launches count, the same link included.
    fake.emit(EVENT, ['not a link', A]);
    fake.emit(EVENT, [B]);
    expect(got).toEqual([inviteB, inviteA, inviteB]);
    stop();
  });

  it.each([
    ['the first link holding an invite', ['https://example.com/', 'parlune://join/nope', A, B], [inviteA]],
    ['nothing for links without one', ['parlune://join/nope'], []],
    ['nothing without start-up links', null, []],
  ])('delivers %s from the start-up read', async (_, current, expected) => {
    const { fake, got, deps } = setup();
    fake.on(GET, () => current);
    watchStartupLinks(deps, (invite) => got.push(invite));
    await waitFor(() => expect(fake.count(GET)).toBe(1), PATIENT);
    await waitFor(() => expect(got).toEqual(expected), PATIENT);
  });

  it('treats a failed read as no links and still hears second launches', async () => {
    const { fake, got, deps } = setup();
    fake.on(GET, () => {
      throw 'link service not ready';
    });
    watchStartupLinks(deps, (invite) => got.push(invite));
    await waitFor(() => expect(fake.count(GET)).toBe(1), PATIENT);
    fake.emit(EVENT, [A]);
    expect(got).toEqual([inviteA]);
  });

  it.each(MOUNTS)('hands on the start-up link, calls the latest callback and ends the subscription at unmount, %s', async (_mount, wrapper) => {
    const { fake, deps } = setup();
    fake.on(GET, () => [B]);
    const calls: string[] = [];
    const hook = renderHook(({ name }) => useStartupLinks(() => calls.push(name), () => deps), {
      initialProps: { name: 'first' },
      wrapper,
    });
    // Mounted twice, the first mount ended before its binding had loaded: still one subscription, one read.
    await waitFor(() => expect(fake.count(GET)).toBe(1), PATIENT);
    expect(fake.listenerCount(EVENT)).toBe(1);
    await waitFor(() => expect(calls).toEqual(['first']), PATIENT);
    hook.rerender({ name: 'second' });
    fake.emit(EVENT, [A]);
    expect(calls).toEqual(['first', 'second']);
    hook.unmount();
    await waitFor(() => expect(fake.listenerCount(EVENT)).toBe(0), PATIENT);
    fake.emit(EVENT, [A]);
    expect(calls).toEqual(['first', 'second']);
    expect(fake.openChannels()).toBe(0);
  });

  it('does nothing without the shell', async () => {
    const { got, deps, loads } = setup();
    const stop = watchStartupLinks({ ...deps, bridge: null }, (invite) => got.push(invite));
    await new Promise((r) => setTimeout(r, 0));
    stop();
    expect([loads(), got]).toEqual([0, []]);
  });
});
