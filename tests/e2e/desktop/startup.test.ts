import assert from 'node:assert/strict';
import { connect } from 'node:net';
import { describe, it } from 'node:test';
import { connectToApp, evaluateAcrossNavigation } from '../lib/cdp.ts';
import { useDesktop } from '../lib/desktopSuite.ts';
import { until } from '../lib/patience.ts';
import { SHELL_BINARY } from '../lib/paths.ts';
import { exitCodeOf, startProcess } from '../lib/process.ts';
import { freePort, startShell, shellsWith } from '../lib/shell.ts';

const listening = (port: number) =>
  new Promise<boolean>((resolve) => {
    const socket = connect(port, '127.0.0.1');
    socket.once('connect', () => (socket.destroy(), resolve(true)));
    socket.once('error', () => resolve(false));
  });

describe('shell start-up and process commands', () => {
  const desktop = useDesktop({ program: false });

  it('never hands its own arguments to Chromium', async () => {
    const [p0, p1, p2] = [await freePort(), await freePort(), await freePort()];
    const shell = await startProcess(
      SHELL_BINARY,
      [`--remote-debugging-port=${p1}`, `parlune://join/X --remote-debugging-port=${p2}`],
      null,
      { env: { ...desktop.display.env, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${p0}` } },
    );
    try {
      // The engine opens its debugging endpoints once, as it starts: with its page loaded through
      // the one the environment asks for, any other would be open by now.
      (await connectToApp(p0)).close();
      assert.equal(await listening(p1), false, 'debugging port opened from an argument');
      assert.equal(await listening(p2), false, 'debugging port opened from a link argument');
    } finally {
      await shell.stop();
    }
  });

  it("keeps the engine's set-up dump off the terminal unless the user's logging rules ask for it", async () => {
    for (const [rules, dumped] of [[undefined, false], ['qt.webenginecontext.info=true', true]] as const) {
      const shell = await startShell(desktop.display, [], { QT_LOGGING_RULES: rules });
      try {
        (await connectToApp(shell.debugPort)).close();
        assert.equal(/Init Parameters/.test(shell.output()), dumped, `QT_LOGGING_RULES=${rules}:\n${shell.output()}`);
      } finally {
        await shell.stop();
      }
    }
  });

  it('hands a second launch over before it needs the display', async () => {
    const first = await startShell(desktop.display);
    try {
      (await connectToApp(first.debugPort)).close();
      // No display to be had: only a launch that hands over first can end well.
      const second = await startProcess(SHELL_BINARY, ['parlune://join/NODISPLAY'], null, { env: { ...desktop.display.env, DISPLAY: ':65000' } });
      assert.equal(await exitCodeOf(second.child), 0, second.output());
    } finally {
      await first.stop();
    }
  });

  it('exits with the code the page asks for', async () => {
    const shell = await startShell(desktop.display);
    const page = await connectToApp(shell.debugPort);
    // The process may end before the reply gets out: send and do not wait for one.
    await page.evaluate(`void setTimeout(() => window.__PARLUNE_BRIDGE__.invoke('plugin:process|exit', { code: 0 }), 50)`);
    page.close();
    assert.equal(await exitCodeOf(shell.child), 0);
  });

  it('serves the room chunk, a script of its own, as a module its content policy lets the page import', async () => {
    const shell = await startShell(desktop.display);
    const page = await connectToApp(shell.debugPort);
    try {
      // The interface's start-up scripts (the main script and what it imports at once) name the
      // chunk it imports with the first join.
      const exports = await evaluateAcrossNavigation<string[]>(
        page,
        `(async () => {
          const text = async (src) => (await fetch(src)).text();
          const main = await text(document.querySelector('script[type=module]').src);
          let chunk = main.match(/roomChunk-[\\w-]+\\.js/);
          for (const imported of main.match(/[\\w-]+\\.js/g) ?? []) {
            chunk ??= (await text('/assets/' + imported)).match(/roomChunk-[\\w-]+\\.js/);
          }
          if (!chunk) throw new Error('the start-up scripts name no room chunk');
          return Object.keys(await import('/assets/' + chunk[0]));
        })()`,
      );
      assert.deepEqual(exports, ['RoomController', 'liveRoomDeps', 'shareKit']);
    } finally {
      page.close();
      await shell.stop();
    }
  });

  it('restarts with the same arguments', async () => {
    const marker = `parlune://restart-probe-${process.pid}-${Date.now()}`;
    const shell = await startShell(desktop.display, [marker]);
    const page = await connectToApp(shell.debugPort);
    await page.evaluate(`void setTimeout(() => window.__PARLUNE_BRIDGE__.invoke('plugin:process|restart'), 50)`);
    page.close();
    assert.equal(await exitCodeOf(shell.child), 0);
    const next = await until('a new instance with the same arguments', () => {
      const found = shellsWith(marker).filter((pid) => pid !== shell.child.pid);
      return found.length > 0 && found;
    });
    assert.equal(next.length, 1, 'one new instance with the same arguments');
    process.kill(next[0]!, 'SIGTERM');
    // Ended before the session's folders go: it writes its profile as it ends.
    await until('the restarted instance ended on SIGTERM', () => !shellsWith(marker).includes(next[0]!));
  });
});
