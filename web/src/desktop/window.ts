import type { ShellBridge } from './bridge';
import { listen, type Unlisten } from './events';

/** Bindings of the operations on the window that holds the page; imported only when the shell is present. */

export const RESIZED_EVENT = 'window://resized';

export async function isMaximized(bridge: ShellBridge): Promise<boolean> {
  const reply = await bridge.invoke('plugin:window|is_maximized');
  if (typeof reply !== 'boolean') throw new Error('the shell gave no answer');
  return reply;
}

export async function toggleMaximize(bridge: ShellBridge): Promise<void> {
  await bridge.invoke('plugin:window|toggle_maximize');
}

export async function minimize(bridge: ShellBridge): Promise<void> {
  await bridge.invoke('plugin:window|minimize');
}

/** Asks the window to close, which hides it to the tray. */
export async function close(bridge: ShellBridge): Promise<void> {
  await bridge.invoke('plugin:window|close');
}

/** Moves the window with the pointer while the pressed button is held. */
export async function startDragging(bridge: ShellBridge): Promise<void> {
  await bridge.invoke('plugin:window|start_dragging');
}

/** Calls the handler after every resize of the window, maximising and restoring included. */
export function onResized(bridge: ShellBridge, handler: () => void): Promise<Unlisten> {
  return listen(bridge, RESIZED_EVENT, () => handler());
}
