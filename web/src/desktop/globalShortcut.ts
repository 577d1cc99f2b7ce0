import type { ShellBridge, ShellChannel } from './bridge';

/** Bindings of the shell's global-shortcut service; imported only when the shell is present. */

export type ShortcutState = 'Pressed' | 'Released';

function stateOf(message: unknown): ShortcutState | null {
  const state = (message as { state?: unknown } | null)?.state;
  return state === 'Pressed' || state === 'Released' ? state : null;
}

/** Registers a shortcut; the handler gets every press and release the shell reports for it. */
export async function register(
  bridge: ShellBridge,
  shortcut: string,
  handler: (state: ShortcutState) => void,
): Promise<ShellChannel> {
  const channel = bridge.channel((message) => {
    const state = stateOf(message);
    if (state) handler(state);
  });
  try {
    await bridge.invoke('plugin:global-shortcut|register', { shortcuts: [shortcut], handler: channel.id });
  } catch (e) {
    channel.close();
    throw e;
  }
  return channel;
}

export async function unregister(bridge: ShellBridge, shortcut: string): Promise<void> {
  await bridge.invoke('plugin:global-shortcut|unregister', { shortcuts: [shortcut] });
}
