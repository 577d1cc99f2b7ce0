import { existsSync } from 'node:fs';
import { basename } from 'node:path';
import { after, before } from 'node:test';
import { connectToApp, type PageSession } from './cdp.ts';
import { startDevserver, type Devserver, type DevserverOptions } from './devserver.ts';
import { DEV_PORT, SHELL_BINARY } from './paths.ts';
import { startRoomHarness, type RoomHarness, type RoomHarnessOptions } from './rooms.ts';
import { startShell, type Shell } from './shell.ts';
import { startDisplay, waitForWindow, type Display } from './x11.ts';

// The desktop lane's one set-up: a private display, the devserver, the program and its page,
// started before the suite's tests and stopped after them in the reverse order.

export interface DesktopOptions {
  /** A window manager on the display (minimizing, activation and focus need one). */
  windowManager?: boolean;
  /** Whether the devserver runs beside the program, and with what; it does unless told. */
  devserver?: boolean | DevserverOptions;
  /**
   * In place of the devserver: the devserver in this process on the port the program was built
   * against, a test page built for it and Chromium to load that page in (see startRoomHarness).
   */
  rooms?: Omit<RoomHarnessOptions, 'port'>;
  /** The program started before the tests; none when false (the tests then call `start`). */
  program?: false | ProgramOptions;
}

export interface ProgramOptions {
  /** The program's file; the desktop program unless told. */
  binary?: string;
  args?: string[];
  /** Beside the display's own environment; read when the program starts. */
  env?: () => NodeJS.ProcessEnv;
  /** Whether to wait for the window titled "Parlune" and keep its id; yes unless told. */
  window?: boolean;
}

export interface Desktop {
  display: Display;
  dev: Devserver;
  /** The room harness, when the suite asked for `rooms`. */
  rooms: RoomHarness;
  shell: Shell;
  page: PageSession;
  /** The program window's id, when the program was started with `window`. */
  windowId: string;
  /** Starts the program (after stopping one that runs) and connects to its page. */
  start(options?: ProgramOptions): Promise<void>;
  /** Stops the program, leaving the display and the devserver running. */
  stop(): Promise<void>;
}

/** Fills the returned object in before the calling suite's tests run and tears it down after them. */
export function useDesktop(options: DesktopOptions = {}): Desktop {
  let running: Shell | null = null;
  const desktop = {} as Desktop;
  desktop.stop = async () => {
    const was = running;
    running = null;
    // The page the tests hold now: a test may have connected to the page anew.
    if (was) desktop.page?.close();
    await was?.stop();
  };
  desktop.start = async (program = {}) => {
    await desktop.stop();
    const binary = program.binary ?? SHELL_BINARY;
    // The program's test variants are build targets of their own, built on request.
    if (!existsSync(binary)) throw new Error(`${binary} is missing: build it with \`ninja -C build ${basename(binary)}\``);
    const shell = await startShell(desktop.display, program.args ?? [], program.env?.() ?? {}, binary);
    desktop.shell = shell;
    // Stopped after the suite even when its window or page never comes.
    running = shell;
    if (program.window ?? true) desktop.windowId = await waitForWindow(desktop.display, 'Parlune');
    desktop.page = await connectToApp(shell.debugPort);
  };
  before(async () => {
    desktop.display = await startDisplay({ windowManager: options.windowManager });
    // The window's policy admits only the service origin compiled in: the room harness's devserver listens there.
    if (options.rooms) desktop.rooms = await startRoomHarness({ ...options.rooms, port: DEV_PORT });
    else if (options.devserver !== false) desktop.dev = await startDevserver(options.devserver === true ? {} : options.devserver);
    if (options.program !== false) await desktop.start(options.program);
  });
  after(async () => {
    await desktop.stop();
    await desktop.rooms?.stop();
    await desktop.dev?.stop();
    await desktop.display?.stop();
  });
  return desktop;
}
