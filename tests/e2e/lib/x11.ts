import { execFile } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { until } from './patience.ts';
import { startProcess, type Running } from './process.ts';

const run = promisify(execFile);

export interface Display extends Running {
  display: string;
  env: NodeJS.ProcessEnv;
  /** Runs an X client (xdotool, xprop, import) against this display. */
  x: (cmd: string, args: string[]) => Promise<string>;
}

/**
 * A private Xvfb on the first free display number, plus a tray host like a desktop would have,
 * and optionally a window manager (minimizing and activation need one). Each display is its own
 * user session: its own runtime, data and configuration folders, so the programs started on it
 * meet only each other and never touch the real user's files.
 */
export async function startDisplay(opts: { windowManager?: boolean } = {}): Promise<Display> {
  const session = mkdtempSync(join(tmpdir(), 'parlune-session-'));
  const runtime = join(session, 'runtime');
  mkdirSync(runtime);
  chmodSync(runtime, 0o700);
  // Without -noreset the server starts over each time its last client leaves, and a client that
  // connects meanwhile is refused: the polls below would make trayer miss the display now and then.
  const xvfb = await startProcess('Xvfb', ['-displayfd', '1', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp', '-noreset'], /^(\d+)\s*$/m);
  const display = `:${xvfb.match![1]}`;
  const env = {
    ...process.env,
    DISPLAY: display,
    XDG_RUNTIME_DIR: runtime,
    XDG_DATA_HOME: join(session, 'data'),
    XDG_CONFIG_HOME: join(session, 'config'),
  };
  const helpers = [await startProcess('trayer', ['--edge', 'top', '--align', 'right', '--widthtype', 'request', '--height', '24'], null, { env })];
  if (opts.windowManager) helpers.push(await startProcess('openbox', ['--sm-disable'], null, { env }));
  const x = async (cmd: string, args: string[]) => (await run(cmd, args, { env, encoding: 'utf8' })).stdout;
  // A program started before the tray host is up would find no tray: wait for trayer's panel.
  await until("trayer's panel", async () => (await x('xdotool', ['search', '--class', '^trayer$'])).trim());
  return {
    ...xvfb,
    display,
    env,
    x,
    stop: async () => {
      for (const helper of helpers) await helper.stop();
      await xvfb.stop();
      rmSync(session, { recursive: true, force: true });
    },
  };
}

/** Every window inside trayer's panels (the docked tray icons), as decimal ids. */
async function dockedInTray(d: Display): Promise<Set<string>> {
  const panels = (await d.x('xdotool', ['search', '--class', '^trayer$']).catch(() => '')).split('\n').filter(Boolean);
  const docked = new Set<string>();
  for (const panel of panels) {
    const tree = await d.x('xwininfo', ['-id', panel, '-tree']).catch(() => '');
    for (const m of tree.matchAll(/^\s+(0x[0-9a-f]+) /gm)) docked.add(String(Number.parseInt(m[1]!, 16)));
  }
  return docked;
}

/** Visible windows titled exactly `title`, leaving out a tray icon of the same name. */
export async function visibleWindows(d: Display, title: string): Promise<string[]> {
  const ids = (await d.x('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`]).catch(() => '')).split('\n').filter(Boolean);
  if (ids.length === 0) return [];
  const docked = await dockedInTray(d);
  return ids.filter((id) => !docked.has(id));
}

/** Waits for a visible top-level window whose title matches exactly; returns its id. */
export function waitForWindow(d: Display, title: string): Promise<string> {
  return until(`a visible window titled "${title}"`, async () => (await visibleWindows(d, title))[0]);
}

export async function windowGeometry(d: Display, id: string): Promise<{ width: number; height: number }> {
  const out = await d.x('xdotool', ['getwindowgeometry', '--shell', id]);
  const get = (k: string) => Number(out.match(new RegExp(`^${k}=(\\d+)`, 'm'))?.[1]);
  return { width: get('WIDTH'), height: get('HEIGHT') };
}

/** Screenshot of one window into a PNG; returns the number of distinct colours in it. */
export async function screenshot(d: Display, id: string, file: string): Promise<number> {
  await d.x('import', ['-window', id, file]);
  const colours = await run('convert', [file, '-format', '%k', 'info:'], { encoding: 'utf8' });
  return Number(colours.stdout.trim());
}

/** Windows of the X class `wmClass` docked into trayer's panel, with their position on screen. */
export async function trayIcons(d: Display, wmClass: string): Promise<Array<{ id: string; x: number; y: number; width: number; height: number }>> {
  const panels = (await d.x('xdotool', ['search', '--class', '^trayer$']).catch(() => '')).split('\n').filter(Boolean);
  const icons = [];
  for (const panel of panels) {
    const tree = await d.x('xwininfo', ['-tree', '-id', panel]);
    const re = new RegExp(`^\\s+(0x[0-9a-f]+) .*\\("${wmClass}" "[^"]*"\\)\\s+(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)`, 'gm');
    for (const m of tree.matchAll(re)) {
      icons.push({ id: m[1]!, width: Number(m[2]), height: Number(m[3]), x: Number(m[4]), y: Number(m[5]) });
    }
  }
  return icons;
}

/**
 * Right-clicks a tray icon and returns the popup menu that opened: a new visible window of the
 * program's X class, none of `skip` and not a tooltip. The toolkit reuses one window for the
 * menu, so a `previous` menu must be gone first.
 */
export async function openTrayMenu(
  d: Display,
  icon: { x: number; y: number; width: number; height: number },
  wmClass: string,
  skip: ReadonlySet<string> = new Set(),
  previous?: string,
): Promise<{ id: string; x: number; y: number; height: number }> {
  const visible = async () => (await d.x('xdotool', ['search', '--onlyvisible', '--class', wmClass]).catch(() => '')).split('\n').filter(Boolean);
  if (previous) await until('the last menu closes', async () => !(await visible()).includes(previous));
  const before = new Set(await visible());
  await d.x('xdotool', ['mousemove', String(icon.x + Math.floor(icon.width / 2)), String(icon.y + Math.floor(icon.height / 2))]);
  await d.x('xdotool', ['click', '3']);
  // The icon's tooltip is a window of the same class that may show first while the pointer rests.
  const isTooltip = async (w: string) => (await d.x('xprop', ['-id', w, '_NET_WM_WINDOW_TYPE']).catch(() => '')).includes('_NET_WM_WINDOW_TYPE_TOOLTIP');
  const id = await until('the tray menu opens', async () => {
    for (const w of await visible()) {
      if (!before.has(w) && !skip.has(w) && !(await isTooltip(w))) return w;
    }
    return '';
  });
  const geometry = await d.x('xdotool', ['getwindowgeometry', '--shell', id]);
  const get = (k: string) => Number(geometry.match(new RegExp(`^${k}=(-?\\d+)`, 'm'))?.[1]);
  return { id, x: get('X'), y: get('Y'), height: get('HEIGHT') };
}

/**
 * Screenshot of one window into a PNG once its picture has stopped changing: what a page has
 * painted reaches X a little later. A window that never settles (a video playing) gets the last try.
 */
export async function settledScreenshot(d: Display, id: string, file: string, tries = 4): Promise<void> {
  let last: Buffer | null = null;
  for (let i = 0; i < tries; i++) {
    const now = Buffer.from(await run('import', ['-window', id, 'rgb:-'], { env: d.env, encoding: 'buffer', maxBuffer: 64 << 20 }).then((r) => r.stdout));
    if (last?.equals(now)) break;
    last = now;
  }
  await d.x('import', ['-window', id, file]);
}
