import type { ShellBridge } from './bridge';
import type { BaseDirectory } from './path';

/** Bindings of the shell's file service (the Downloads folder only); imported only when the shell is present. */

export interface FsOptions {
  /** The path is a name relative to this folder; without it the path must be absolute. */
  baseDir?: BaseDirectory;
}

export async function exists(bridge: ShellBridge, path: string, options: FsOptions = {}): Promise<boolean> {
  const reply = await bridge.invoke('plugin:fs|exists', { path, options });
  if (typeof reply !== 'boolean') throw new Error('the shell gave no answer');
  return reply;
}

/** Writes the bytes as the whole file, replacing one of that name. */
export async function writeFile(
  bridge: ShellBridge,
  path: string,
  data: Uint8Array,
  options: FsOptions = {},
): Promise<void> {
  await bridge.invoke('plugin:fs|write_file', data, { headers: { path, options: JSON.stringify(options) } });
}
