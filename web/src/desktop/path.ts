import type { ShellBridge } from './bridge';

/** Bindings of the shell's path service; imported only when the shell is present. */

/** The one folder the shell offers the page. */
export type BaseDirectory = 'Download';

function pathOf(reply: unknown): string {
  if (typeof reply !== 'string') throw new Error('the shell gave no path');
  return reply;
}

export async function resolveDirectory(bridge: ShellBridge, directory: BaseDirectory): Promise<string> {
  return pathOf(await bridge.invoke('plugin:path|resolve_directory', { directory }));
}

/** The user's Downloads folder. */
export function downloadDir(bridge: ShellBridge): Promise<string> {
  return resolveDirectory(bridge, 'Download');
}

/** The parts joined in the platform's own path rules. */
export async function join(bridge: ShellBridge, ...paths: string[]): Promise<string> {
  return pathOf(await bridge.invoke('plugin:path|join', { paths }));
}
