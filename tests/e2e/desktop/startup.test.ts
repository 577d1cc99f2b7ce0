import assert from 'node:assert/strict';
import { connect } from 'node:net';
import { after, before, describe, it } from 'node:test';
import { connectToApp, evaluateAcrossNavigation } from '../lib/cdp.ts';
import { startDevserver, type Devserver } from '../lib/devserver.ts';
import { SHELL_BINARY } from '../lib/paths.ts';
import { exitCodeOf, startProcess } from '../lib/process.ts';
import { freePort, startShell, shellsWith } from '../lib/shell.ts';
import { startDisplay, waitForWindow, type Display } from '../lib/x11.ts';

const listening = (port: number) =>
  new Promise<boolean>((resolve) => {
    const socket = connect(port, '127.0.0.1');
    socket.once('connect', () => (socket.destroy(), resolve(true)));
    socket.once('error', () => resolve(false));
  });

describe('shell start-up and process commands', () => {
  let display: Display;
  let dev: Devserver;
  before(async () => {
    display = await startDisplay();
    dev = await startDevserver();
  });
  after(async () => {
    await dev?.stop();
    await display?.stop();
  });

  it('never hands its own arguments to Chromium', async () => {
    const [p1, p2] = [await freePort(), await freePort()];
    const shell = await startProcess(
      SHELL_BINARY,
      [`--remote-debugging-port=${p1}`, `parlune://join/X --remote-debugging-port=${p2}`],
      null,
      { env: display.env },
    );
    try {
      await waitForWindow(display, 'Parlune');
      await new Promise((r) => setTimeout(r, 1000));
      assert.equal(await listening(p1), false, 'debugging port opened from an argument');
      assert.equal(await listening(p2), false, 'debugging port opened from a link argument');
    } finally {
      await shell.stop();
    }
  });

  it("keeps the engine's set-up dump off the terminal unless the user's logging rules ask for it", async () => {
    for (const [rules, dumped] of [[undefined, false], ['qt.webenginecontext.info=true', true]] as const) {
      const shell = await startShell(display, [], { QT_LOGGING_RULES: rules });
      try {
        (await connectToApp(shell.debugPort)).close();
        assert.equal(/Init Parameters/.test(shell.output()), dumped, `QT_LOGGING_RULES=${rules}:\n${shell.output()}`);
      } finally {
        await shell.stop();
      }
    }
  });

  it('hands a second launch over before it needs the display', async () => {
    const first = await startShell(display);
    try {
      (await connectToApp(first.debugPort)).close();
      // No display to be had: only a launch that hands over first can end well.
      const second = await startProcess(SHELL_BINARY, ['parlune://join/NODISPLAY'], null, { env: { ...display.env, DISPLAY: ':65000' } });
      assert.equal(await exitCodeOf(second.child), 0, second.output());
    } finally {
      await first.stop();
    }
  });

  it('exits with the code the page asks for', async () => {
    const shell = await startShell(display);
    const page = await connectToApp(shell.debugPort);
    // The process may end before the reply gets out: send and do not wait for one.
    await page.evaluate(`void setTimeout(() => window.__PARLUNE_BRIDGE__.invoke('plugin:process|exit', { code: 0 }), 50)`);
    page.close();
    assert.equal(await exitCodeOf(shell.child), 0);
  });

  it('serves the room code, a chunk of its own, as a module its content policy lets the page import', async () => {
    const shell = await startShell(display);
    const page = await connectToApp(shell.debugPort);
    try {
      // The interface's start-up scripts (the main script and what it imports at once) name the
      // chunk it imports with the first join.
      const exports = await evaluateAcrossNavigation<string[]>(
        page,
        `(async () => {
          const text = async (src) => (await fetch(src)).text();
          const main = await text(document.querySelector('script[type=module]').src);
          let chunk = main.match(/roomCode-[\\w-]+\\.js/);
          for (const imported of main.match(/[\\w-]+\\.js/g) ?? []) {
            chunk ??= (await text('/assets/' + imported)).match(/roomCode-[\\w-]+\\.js/);
          }
          if (!chunk) throw new Error('the start-up scripts name no room code');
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
    const shell = await startShell(display, [marker]);
    const page = await connectToApp(shell.debugPort);
    await page.evaluate(`void setTimeout(() => window.__PARLUNE_BRIDGE__.invoke('plugin:process|restart'), 50)`);
    page.close();
    assert.equal(await exitCodeOf(shell.child), 0);
    let next: number[] = [];
    for (let i = 0; i < 300 && next.length === 0; i++) {
      next = shellsWith(marker).filter((pid) => pid !== shell.child.pid);
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.equal(next.length, 1, 'no new instance with the same arguments');
    process.kill(next[0]!, 'SIGTERM');
    // Ended before the session's folders go: it writes its profile as it ends.
    for (const end = Date.now() + 60_000; shellsWith(marker).includes(next[0]!); await new Promise((r) => setTimeout(r, 100))) {
      assert.ok(Date.now() < end, 'the restarted instance did not end on SIGTERM');
    }
  });
});
