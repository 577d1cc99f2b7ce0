import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { connectToApp } from '../lib/cdp.ts';
import { useDesktop } from '../lib/desktopSuite.ts';
import { until } from '../lib/patience.ts';
import { ARTIFACTS, SHELL_BINARY, SNI_WATCHER } from '../lib/paths.ts';
import { exitCodeOf, startProcess, type Running } from '../lib/process.ts';
import { startShell, type Shell } from '../lib/shell.ts';
import { openTrayMenu, screenshot, trayIcons, visibleWindows, waitForWindow } from '../lib/x11.ts';

describe('tray icon, tray menu and hiding the window', () => {
  const home = mkdtempSync(join(tmpdir(), 'parlune-tray-'));
  const desktop = useDesktop({ program: { env: () => ({ XDG_CONFIG_HOME: join(home, 'config'), LOCALAPPDATA: join(home, 'local') }) } });
  const display = { x: (cmd: string, args: string[]) => desktop.display.x(cmd, args) };
  const page = { evaluate: <T = unknown>(expression: string) => desktop.page.evaluate<T>(expression) };
  let icon: { x: number; y: number; width: number; height: number };
  const shown = async () => (await visibleWindows(desktop.display, 'Parlune')).length > 0;
  const xdo = (...args: (string | number)[]) => display.x('xdotool', args.map(String));
  const overIcon = () => xdo('mousemove', icon.x + Math.floor(icon.width / 2), icon.y + Math.floor(icon.height / 2));
  const invoke = (cmd: string) => page.evaluate(`window.__PARLUNE_BRIDGE__.invoke('${cmd}')`);

  const trayIds = new Set<string>();
  const openMenu = (previous?: string) => openTrayMenu(desktop.display, icon, 'parlune', trayIds, previous);

  before(() => {
    mkdirSync(ARTIFACTS, { recursive: true });
  });
  after(() => rmSync(home, { recursive: true, force: true }));

  it('docks one icon into the tray', async () => {
    await until('the icon is docked', async () => (await trayIcons(desktop.display, 'parlune')).length === 1);
    const icons = await trayIcons(desktop.display, 'parlune');
    icon = icons[0]!;
    for (const w of icons) trayIds.add(String(Number.parseInt(w.id, 16)));
    assert.ok(icon.width > 0 && icon.height > 0, JSON.stringify(icon));
  });

  it('hides the window on close while the page keeps running', async () => {
    await page.evaluate(`(window.__ticks = 0, window.__ticker = setInterval(() => window.__ticks++, 100), true)`);
    await invoke('plugin:window|close');
    await until('the window hides', async () => !(await shown()));
    const before = await page.evaluate<number>('window.__ticks');
    await until('the hidden page keeps ticking', async () => (await page.evaluate<number>('window.__ticks')) > before + 10);
    assert.equal(desktop.shell.child.exitCode, null, 'closing ended the program');
  });

  it('ignores a press that is not released over the icon, and shows the window on a click', async () => {
    await overIcon();
    await xdo('mousedown', 1);
    await xdo('mousemove', 900, 600);
    await xdo('mouseup', 1);
    // The program takes the icon's pointer events in the order X sends them, and maps what it shows
    // in that order: once the menu of a later right click is up, a window shown by the press or by
    // its release would be up too (and the press, had it shown it, would not have hidden it again).
    const menu = await openMenu();
    assert.equal(await shown(), false, 'the press, or its release away from the icon, showed the window');
    await xdo('key', 'Escape');
    await until('the menu closes', async () => !(await desktop.display.x('xdotool', ['search', '--onlyvisible', '--class', 'parlune']).catch(() => '')).split('\n').includes(menu.id));

    await overIcon();
    await xdo('click', 1);
    await until('the window shows', shown);
  });

  it('opens its menu on a right click; "Aç" shows the window and "Çıkış" ends with 0', async () => {
    await invoke('plugin:window|close');
    await until('the window hides', async () => !(await shown()));

    // The items' texts are checked on the menu object itself (native tray tests); here the order.
    let menu = await openMenu();
    await screenshot(desktop.display, menu.id, join(ARTIFACTS, 'tray-menu.png'));
    assert.equal(await shown(), false, 'the right click itself showed the window');
    await xdo('mousemove', menu.x + 20, menu.y + Math.floor(menu.height / 4));
    await xdo('click', 1);
    await until('"Aç" shows the window', shown);

    menu = await openMenu(menu.id);
    await xdo('mousemove', menu.x + 20, menu.y + Math.floor((menu.height * 3) / 4));
    await xdo('click', 1);
    assert.equal(await exitCodeOf(desktop.shell.child), 0);
  });
});

describe('starting hidden and starting with the system', () => {
  const home = mkdtempSync(join(tmpdir(), 'parlune-autostart-'));
  // Each test starts the program with arguments of its own.
  const desktop = useDesktop({ program: false });
  before(() => {
    mkdirSync(ARTIFACTS, { recursive: true });
  });
  after(() => rmSync(home, { recursive: true, force: true }));

  /**
   * A page that has never been shown keeps its timers and its connection to the service, and the
   * window shows the interface at its first show.
   */
  async function runsHiddenThenShows(shell: Shell): Promise<void> {
    const { dev, display } = desktop;
    const page = await connectToApp(shell.debugPort);
    try {
      assert.equal(await page.evaluate('document.visibilityState'), 'hidden');
      await dev.clearLog();
      // Every few ticks the timer also asks the service, as a presence heartbeat would.
      await page.evaluate(`(window.__ticks = 0, setInterval(() => {
        if (window.__ticks++ % 3 === 2) fetch('${dev.api}/hidden-page-asks?n=' + window.__ticks).catch(() => {});
      }, 100), true)`);
      await until('the hidden page keeps ticking', async () => (await page.evaluate<number>('window.__ticks')) > 10);
      await until('the hidden page reaches the service', async () =>
        (await dev.log()).filter((r) => r.path.startsWith('/hidden-page-asks')).length >= 2);

      const [icon] = await trayIcons(display, 'parlune');
      await display.x('xdotool', ['mousemove', String(icon!.x + 2), String(icon!.y + 2), 'click', '1']);
      const id = await waitForWindow(display, 'Parlune');
      await until('the shown page lays out in the window', async () =>
        (await page.evaluate<boolean>(`document.visibilityState === 'visible' && innerWidth > 0 && document.fonts.status === 'loaded'`)));
      // Drawn, not an empty frame in the window's background colour.
      await until('the window draws the interface', async () =>
        (await screenshot(display, id, join(ARTIFACTS, 'tray-minimized-first-show.png'))) > 100);
    } finally {
      page.close();
    }
  }

  for (const [arg, hidden] of [['--minimized', true], ['--MINIMIZED', false], ['--minimized=1', false]] as const) {
    it(`${arg} ${hidden ? 'starts hidden' : 'does not hide the window'}`, async () => {
      const { display } = desktop;
      const shell = await startShell(display, [arg], { XDG_CONFIG_HOME: join(home, 'config') });
      try {
        const page = await connectToApp(shell.debugPort);
        page.close();
        // Hidden or not, the tray icon docks; a shown window maps by then or soon after.
        await until('the tray icon docks', async () => (await trayIcons(display, 'parlune')).length === 1);
        if (!hidden) await until('the window shows', async () => (await visibleWindows(display, 'Parlune')).length === 1);
        const windows = await visibleWindows(display, 'Parlune');
        assert.equal(windows.length, hidden ? 0 : 1, `windows: ${windows.join(', ')}`);
        if (hidden) await runsHiddenThenShows(shell);
      } finally {
        await shell.stop();
      }
    });
  }

  it('starts with the system from the first start, by an entry that runs exactly "--minimized", until that is turned off', async () => {
    // The starts above made the entry already: without it, the entry that shows up is this start's.
    rmSync(join(home, 'config', 'autostart', 'Parlune.desktop'), { force: true });
    const shell = await startShell(desktop.display, [], { XDG_CONFIG_HOME: join(home, 'config') });
    try {
      const page = await connectToApp(shell.debugPort);
      const invoke = (cmd: string) => page.evaluate(`window.__PARLUNE_BRIDGE__.invoke('plugin:autostart|${cmd}')`);
      const entry = join(home, 'config', 'autostart', 'Parlune.desktop');

      await until('the interface turns starting with the system on', async () => (await invoke('is_enabled')) === true);
      const exec = readFileSync(entry, 'utf8').match(/^Exec=(.*)$/m)?.[1];
      assert.equal(exec, `${SHELL_BINARY} --minimized`);

      assert.equal(await invoke('disable'), null);
      assert.equal(existsSync(entry), false);
      assert.equal(await invoke('is_enabled'), false);
      assert.equal(await invoke('enable'), null);
      assert.equal(await invoke('is_enabled'), true);
      page.close();
    } finally {
      await shell.stop();
    }
  });
});

describe('the tray icon on a StatusNotifierItem host', () => {
  // The program starts once its session bus and the host's watcher are there.
  const desktop = useDesktop({ program: false });
  const display = { x: (cmd: string, args: string[]) => desktop.display.x(cmd, args) };
  let bus: Running;
  let watcher: Running;
  let item: { service: string; path: string };
  const shown = async () => (await visibleWindows(desktop.display, 'Parlune')).length > 0;
  const gdbus = (...args: string[]) => display.x('gdbus', ['call', '--session', '--dest', item.service, ...args]);
  const call = (method: string) => gdbus('--object-path', item.path, '--method', `org.kde.StatusNotifierItem.${method}`, '0', '0');
  // The item's calls are answered in the order they came: once a later one is answered, what an
  // earlier one did is done.
  const answered = () => gdbus('--object-path', item.path, '--method', 'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', 'Title');
  const close = async () => {
    await desktop.page.evaluate(`window.__PARLUNE_BRIDGE__.invoke('plugin:window|close')`);
    await until('the window hides', async () => !(await shown()));
  };

  before(async () => {
    const { display } = desktop;
    // A session bus of its own, with a watcher that says a host is there: Qt then speaks
    // StatusNotifierItem instead of docking into the XEmbed tray.
    const daemon = await startProcess('dbus-daemon', ['--session', '--nofork', '--print-address=1'], /^(unix:\S+)$/m, { env: display.env });
    bus = daemon;
    const env = { DBUS_SESSION_BUS_ADDRESS: daemon.match![1] };
    display.env.DBUS_SESSION_BUS_ADDRESS = env.DBUS_SESSION_BUS_ADDRESS;
    watcher = await startProcess(SNI_WATCHER, [], /^ready$/m, { env: { ...display.env } });
    await desktop.start({ env: () => env });
    await until('the item registers', async () => /^item \S+ \S+$/m.test(watcher.output()));
    const [, service, path] = watcher.output().match(/^item (\S+) (\S+)$/m)!;
    item = { service: service!, path: path! };
  });
  after(async () => {
    await watcher?.stop();
    await bus?.stop();
  });

  it('is an item, not an icon docked into the XEmbed tray', async () => {
    assert.deepEqual(await trayIcons(desktop.display, 'parlune'), []);
    assert.match(await gdbus('--object-path', item.path, '--method', 'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', 'Title'), /Parlune/);
  });

  it('shows the window on Activate (a left click), and not on the context menu or middle click', async () => {
    await close();
    for (const method of ['ContextMenu', 'SecondaryActivate']) {
      await call(method);
      await answered();
      assert.equal(await shown(), false, `${method} showed the window`);
    }
    await call('Activate');
    await until('Activate shows the window', shown);
    // Showing again is harmless: a host may send Activate for a window already shown.
    await call('Activate');
    await answered();
    assert.equal((await visibleWindows(desktop.display, 'Parlune')).length, 1);
  });

  it('exports its menu with the same two texts', async () => {
    const menuPath = (await gdbus('--object-path', item.path, '--method', 'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', 'Menu')).match(/objectpath '([^']+)'/)?.[1];
    assert.ok(menuPath, 'no menu');
    const layout = await gdbus('--object-path', menuPath, '--method', 'com.canonical.dbusmenu.GetLayout', '--', '0', '-1', '["label"]');
    assert.deepEqual([...layout.matchAll(/'label': <'([^']*)'>/g)].map((m) => m[1]), ['Aç', 'Çıkış']);
  });
});
