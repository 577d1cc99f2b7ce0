// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SHELL_BRIDGE_GLOBAL } from '../api/isDesktop';
import { adaptBridge, shellBridge } from '../desktop/bridge';
import { bindPushToTalk } from './pushToTalk';

const press = (type: 'keydown' | 'keyup', code: string, on: EventTarget = window, repeat = false) =>
  on.dispatchEvent(new KeyboardEvent(type, { code, repeat, bubbles: true }));

describe('push-to-talk in a plain browser', () => {
  afterEach(() => document.body.replaceChildren());

  function setup(key = 'F8') {
    const calls: boolean[] = [];
    const binding = bindPushToTalk(key, (held) => calls.push(held), { bridge: () => null, target: window });
    return { calls, binding };
  }

  it('starts once while the key is held and ends on release', async () => {
    const { calls, binding } = setup('Q');
    await binding;
    press('keydown', 'KeyQ');
    press('keydown', 'KeyQ', window, true);
    press('keydown', 'KeyW');
    press('keyup', 'KeyW');
    expect(calls).toEqual([true]);
    press('keyup', 'KeyQ');
    press('keyup', 'KeyQ');
    expect(calls).toEqual([true, false]);
  });

  it.each([
    ['an input', () => document.createElement('input')],
    ['a textarea', () => document.createElement('textarea')],
  ])('does not start from %s, but a release there ends talking', async (_, make) => {
    const field = document.body.appendChild(make());
    const { calls } = setup();
    await Promise.resolve();
    press('keydown', 'F8', field);
    press('keyup', 'F8', field);
    expect(calls).toEqual([]);
    press('keydown', 'F8', document.body);
    press('keyup', 'F8', field);
    expect(calls).toEqual([true, false]);
  });

  it('ends talking when the window loses the focus while the key is held', async () => {
    const { calls } = setup();
    await Promise.resolve();
    press('keydown', 'F8');
    window.dispatchEvent(new Event('blur'));
    press('keyup', 'F8');
    expect(calls).toEqual([true, false]);
  });

  it('stops listening on release without reporting', async () => {
    const { calls, binding } = setup();
    press('keydown', 'F8');
    (await binding).release();
    press('keyup', 'F8');
    press('keydown', 'F8');
    expect(calls).toEqual([true]);
  });
});

/** A stand-in for the shell's injected bridge: records commands, lets the test send channel messages. */
function fakeBridge(opts: { failRegister?: boolean; failUnregister?: boolean } = {}) {
  const commands: Array<[string, unknown]> = [];
  const channels = new Map<number, (m: unknown) => void>();
  let nextId = 1;
  // The shape the shell injects: commands plus numbered callback channels.
  const bridge = {
    async invoke(cmd: string, args?: unknown) {
      commands.push([cmd, args]);
      if (opts.failRegister && cmd.endsWith('|register')) throw new Error('shortcut taken');
      if (opts.failUnregister && cmd.endsWith('|unregister')) throw new Error('not registered');
      return null;
    },
    transformCallback(onMessage: (m: unknown) => void) {
      const id = nextId++;
      channels.set(id, onMessage);
      return id;
    },
    unregisterCallback(id: number) {
      channels.delete(id);
    },
  };
  const send = (state: unknown) => channels.forEach((deliver) => deliver({ shortcut: 'F8', state }));
  return { bridge, commands, channels, send };
}

describe('push-to-talk in the shell', () => {
  afterEach(() => {
    delete (window as unknown as Record<string, unknown>)[SHELL_BRIDGE_GLOBAL];
  });

  it('is found through the bridge object on the window', async () => {
    expect(shellBridge()).toBeNull();
    const fake = fakeBridge();
    (window as unknown as Record<string, unknown>)[SHELL_BRIDGE_GLOBAL] = fake.bridge;
    expect(shellBridge()).not.toBeNull();
    const calls: boolean[] = [];
    const binding = await bindPushToTalk('F8', (h) => calls.push(h));
    // Key events of the page play no part once the shell owns the shortcut.
    press('keydown', 'F8');
    expect(calls).toEqual([]);
    binding.release();
    await vi.waitFor(() => expect(fake.commands).toHaveLength(3));
    expect(fake.commands).toEqual([
      ['plugin:global-shortcut|unregister', { shortcuts: ['F8'] }],
      ['plugin:global-shortcut|register', { shortcuts: ['F8'], handler: 1 }],
      ['plugin:global-shortcut|unregister', { shortcuts: ['F8'] }],
    ]);
    expect(fake.channels.size).toBe(0);
  });

  it('reports each change of the held state once', async () => {
    const fake = fakeBridge();
    const calls: boolean[] = [];
    const binding = await bindPushToTalk('F8', (h) => calls.push(h), { bridge: () => adaptBridge(fake.bridge), target: window });
    fake.send('Released');
    fake.send('Pressed');
    fake.send('Pressed');
    fake.send('Bogus');
    fake.send('Released');
    expect(calls).toEqual([true, false]);
    binding.release();
    fake.send('Pressed');
    expect(calls).toEqual([true, false]);
  });

  it('raises when the shell refuses the registration, and ignores failed unregistering', async () => {
    const refused = fakeBridge({ failRegister: true, failUnregister: true });
    await expect(bindPushToTalk('F8', () => {}, { bridge: () => adaptBridge(refused.bridge), target: window })).rejects.toThrow('shortcut taken');
    expect(refused.channels.size).toBe(0);

    const stale = fakeBridge({ failUnregister: true });
    const binding = await bindPushToTalk('F8', () => {}, { bridge: () => adaptBridge(stale.bridge), target: window });
    expect(() => binding.release()).not.toThrow();
  });
});
