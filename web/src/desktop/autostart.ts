import type { ShellBridge } from './bridge';

/** Bindings of the shell's start-with-the-system service; imported only when the shell is present. */

export async function enable(bridge: ShellBridge): Promise<void> {
  await bridge.invoke('plugin:autostart|enable');
}

export async function disable(bridge: ShellBridge): Promise<void> {
  await bridge.invoke('plugin:autostart|disable');
}

export async function isEnabled(bridge: ShellBridge): Promise<boolean> {
  const reply = await bridge.invoke('plugin:autostart|is_enabled');
  if (typeof reply !== 'boolean') throw new Error('the shell gave no answer');
  return reply;
}
