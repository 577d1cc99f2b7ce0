import { isDesktop } from '../../api/isDesktop';
import type { Bytes } from '../../crypto/bytes';
import { shellBridge, type ShellBridge } from '../../desktop/bridge';
import { safeFileName, suffixedName } from './safeName';

/** A browser download's object address lives this long, so the download can start. */
export const REVOKE_AFTER_MS = 10_000;

/** The shell's Downloads services, loaded on first use. */
export interface DownloadsShell {
  exists(name: string): Promise<boolean>;
  write(name: string, bytes: Uint8Array): Promise<void>;
  /** The full path of a name in the Downloads folder. */
  pathOf(name: string): Promise<string>;
  reveal(path: string): Promise<void>;
}

export interface SaveDeps {
  /** The shell's services, or null in a plain browser. */
  shell: () => Promise<DownloadsShell | null>;
  now: () => number;
  document: Document;
  url: Pick<typeof URL, 'createObjectURL' | 'revokeObjectURL'>;
  setTimeout: (run: () => void, ms: number) => unknown;
}

async function loadShell(bridge: ShellBridge): Promise<DownloadsShell> {
  const [fs, path, opener] = await Promise.all([import('../../desktop/fs'), import('../../desktop/path'), import('../../desktop/opener')]);
  const inDownloads = { baseDir: 'Download' } as const;
  return {
    exists: (name) => fs.exists(bridge, name, inDownloads),
    write: (name, bytes) => fs.writeFile(bridge, name, bytes, inDownloads),
    pathOf: async (name) => path.join(bridge, await path.downloadDir(bridge), name),
    reveal: (full) => opener.revealItemInDir(bridge, full),
  };
}

const pageDeps = (): SaveDeps => ({
  shell: async () => {
    const bridge = isDesktop ? shellBridge() : null;
    return bridge ? loadShell(bridge) : null;
  },
  now: () => Date.now(),
  document,
  url: URL,
  setTimeout: (run, ms) => window.setTimeout(run, ms),
});

/**
 * Saves a received file: in the shell into the Downloads folder, shown selected there, its full
 * path returned; in a browser as a download, its name returned. A failed check or write rejects.
 */
export async function saveToDownloads(name: string, bytes: Bytes, type: string, deps: SaveDeps = pageDeps()): Promise<string> {
  const safe = safeFileName(name);
  const shell = await deps.shell();
  if (!shell) return download(safe, bytes, type, deps);
  const free = (await shell.exists(safe)) ? suffixedName(safe, deps.now()) : safe;
  await shell.write(free, bytes);
  const full = await shell.pathOf(free);
  await shell.reveal(full).catch(() => {});
  return full;
}

function download(name: string, bytes: Bytes, type: string, deps: SaveDeps): string {
  const address = deps.url.createObjectURL(new Blob([bytes], { type }));
  const link = deps.document.createElement('a');
  link.href = address;
  link.download = name;
  link.click();
  deps.setTimeout(() => deps.url.revokeObjectURL(address), REVOKE_AFTER_MS);
  return name;
}
