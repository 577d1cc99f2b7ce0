import type { ShellBridge } from './bridge';

/** Bindings of the shell's opener; imported only when the shell is present. */

/** Opens a web, mail or telephone address in the system's handler. */
export async function openUrl(bridge: ShellBridge, url: string): Promise<void> {
  await bridge.invoke('plugin:opener|open_url', { url });
}

/** Shows a file of the Downloads folder selected in its folder. */
export async function revealItemInDir(bridge: ShellBridge, path: string): Promise<void> {
  await bridge.invoke('plugin:opener|reveal_item_in_dir', { path });
}
