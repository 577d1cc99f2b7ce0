import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

/**
 * A throw-away user for the window: a home of their own whose desktop names `downloadDir` as the
 * Downloads folder, a system handler that records what it is asked to open, and no session bus
 * (showing a saved file then falls back to that handler). The real user's folders are never touched.
 */
export function throwawayUser(prefix: string, downloadDir = 'Downloads') {
  const root = mkdtempSync(join(tmpdir(), prefix));
  const home = join(root, 'home');
  const downloads = join(home, downloadDir);
  const opened = join(root, 'opened.log');
  for (const dir of [downloads, join(home, '.config'), join(root, 'bin')]) mkdirSync(dir, { recursive: true });
  writeFileSync(join(home, '.config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="$HOME/${downloadDir}"\n`);
  const opener = join(root, 'bin', 'xdg-open');
  writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$*" >> '${opened}'\n`);
  chmodSync(opener, 0o755);
  const env: NodeJS.ProcessEnv = {
    HOME: home,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_DATA_HOME: join(home, '.local', 'share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    PATH: `${join(root, 'bin')}:${process.env.PATH}`,
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(root, 'no-bus')}`,
  };
  return {
    root,
    home,
    downloads,
    opened,
    env,
    /** What the system handler was asked to open, in order. */
    openedLines: () => (existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []),
    remove: () => rmSync(root, { recursive: true, force: true }),
  };
}
