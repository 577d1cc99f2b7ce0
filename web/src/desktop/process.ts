import type { ShellBridge } from './bridge';

/** Bindings of the shell's process service; imported only when the shell is present. */

/** Starts the program again and ends this one; on success the program is gone before anything else runs. */
export async function restart(bridge: ShellBridge): Promise<void> {
  await bridge.invoke('plugin:process|restart');
}
