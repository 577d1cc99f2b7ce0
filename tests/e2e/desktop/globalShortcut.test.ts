import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { connectToApp, reloadWith, type PageSession } from '../lib/cdp.ts';
import { startDevserver, type Devserver } from '../lib/devserver.ts';
import { startProcess } from '../lib/process.ts';
import { startShell, type Shell } from '../lib/shell.ts';
import { startDisplay, waitForWindow, type Display } from '../lib/x11.ts';
import { PATIENCE_MS } from '../lib/patience.ts';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
// A key no test registers, typed into the focused window to know when xev has caught up.
const SENTINEL = 'F12';

async function poll(what: string, check: () => boolean, timeoutMs = PATIENCE_MS) {
  for (const until = Date.now() + timeoutMs; !check(); await sleep(50)) assert.ok(Date.now() < until, `timed out waiting until ${what}`);
}

interface XKey {
  type: 'KeyPress' | 'KeyRelease';
  state: number;
  key: string;
}

/** The key events xev printed, in order. */
function xevKeys(output: string): XKey[] {
  const found = output.matchAll(/(KeyPress|KeyRelease) event,[^\n]*\n[^\n]*\n\s*state (0x[0-9a-f]+), keycode \d+ \(keysym 0x[0-9a-f]+, (\w+)\)/g);
  return [...found].map((m) => ({ type: m[1] as XKey['type'], state: Number(m[2]), key: m[3]! }));
}

describe('global shortcuts while another window has the focus', () => {
  let display: Display;
  let dev: Devserver;
  let shell: Shell;
  let page: PageSession;
  // A plain X window standing for whatever program the user is in.
  let other: Awaited<ReturnType<typeof startProcess>>;

  /** Calls a command; `args` is an object, or script text evaluated in the page. */
  const invoke = (cmd: string, args: object | string) =>
    page.evaluate(`window.__PARLUNE_BRIDGE__.invoke('plugin:global-shortcut|${cmd}', ${typeof args === 'string' ? args : JSON.stringify(args)})
      .then((value) => ({ value }), (error) => ({ error: String(error) }))`) as Promise<{ value?: unknown; error?: string }>;
  const register = async (shortcuts: string[]) =>
    assert.deepEqual(await invoke('register', `{ shortcuts: ${JSON.stringify(shortcuts)}, handler: window.__channel }`), { value: null });
  const takeEvents = () => page.evaluate<Array<{ shortcut: string; state: string }>>('window.__events.splice(0)');

  /** Waits for `count` channel messages, then a while longer to catch any extra one. */
  async function eventsAfter(count: number) {
    const seen: Array<{ shortcut: string; state: string }> = [];
    for (let until = Date.now() + 30_000; seen.length < count && Date.now() < until; await sleep(50)) seen.push(...(await takeEvents()));
    await sleep(400);
    return [...seen, ...(await takeEvents())];
  }

  /** Holds a key down for `ms`, then does `during`; returns what the focused window got meanwhile. */
  async function hold(key: string, ms: number, during?: () => Promise<unknown>) {
    const mark = other.output().length;
    await display.x('xdotool', ['keydown', key]);
    await sleep(ms);
    await during?.();
    await display.x('xdotool', ['keyup', key]);
    // X delivers in order: once xev printed a key typed after the hold, it printed all of the hold.
    await display.x('xdotool', ['key', SENTINEL]);
    const end = Date.now() + 30_000;
    while (!xevKeys(other.output().slice(mark)).some((k) => k.type === 'KeyRelease' && k.key === SENTINEL) && Date.now() < end) await sleep(50);
    const seen = other.output().slice(mark);
    // Each press the grab takes, auto-repeats included, shows there as a focus change for the grab.
    return { keys: xevKeys(seen).filter((k) => k.key !== SENTINEL), grabbed: seen.match(/FocusOut event[^\n]*\n\s*mode NotifyGrab/g)?.length ?? 0 };
  }

  before(async () => {
    display = await startDisplay();
    dev = await startDevserver();
    shell = await startShell(display);
    page = await connectToApp(shell.debugPort);
    const main = await waitForWindow(display, 'Parlune');
    other = await startProcess('stdbuf', ['-oL', 'xev', '-geometry', '200x200+40+40'], /Outer window is (0x[0-9a-f]+)/, { env: display.env });
    const otherWindow = other.match![1]!;
    await display.x('xdotool', ['windowunmap', '--sync', main]);
    await display.x('xdotool', ['windowfocus', '--sync', otherWindow]);
    await page.evaluate(`window.__events = [];
      window.__channel = window.__PARLUNE_BRIDGE__.transformCallback((m) => window.__events.push(m))`);
  });
  after(async () => {
    page?.close();
    await other?.stop();
    await shell?.stop();
    await dev?.stop();
    await display?.stop();
  });

  it('gives one Pressed and one Released for a long hold, and leaves typing to the focused window', async () => {
    await register(['F8']);
    const seen = await hold('F8', 1500, () => display.x('xdotool', ['key', 'a']));
    assert.deepEqual(await eventsAfter(2), [
      { shortcut: 'F8', state: 'Pressed' },
      { shortcut: 'F8', state: 'Released' },
    ]);
    assert.ok(seen.grabbed > 1, `no auto-repeat during the hold (${seen.grabbed} presses)`);
    assert.ok(!seen.keys.some((k) => k.type === 'KeyPress' && k.key === 'F8'), 'the focused window saw the shortcut');
    assert.ok(seen.keys.some((k) => k.type === 'KeyPress' && k.key === 'a'), 'typing did not reach the focused window');
  });

  it('still works with Num Lock on', async () => {
    await display.x('xdotool', ['key', 'Num_Lock']);
    try {
      const seen = await hold('F8', 200);
      assert.deepEqual(await eventsAfter(2), [
        { shortcut: 'F8', state: 'Pressed' },
        { shortcut: 'F8', state: 'Released' },
      ]);
      // The release went on to the focused window, with Num Lock's modifier (Mod2) in its state.
      assert.ok(seen.keys.some((k) => k.key === 'F8' && (k.state & 0x10) !== 0), JSON.stringify(seen.keys));
    } finally {
      await display.x('xdotool', ['key', 'Num_Lock']);
    }
  });

  it('sends nothing after unregister, and the key reaches the focused window again', async () => {
    assert.deepEqual(await invoke('unregister', { shortcuts: ['F8'] }), { value: null });
    assert.deepEqual(await invoke('is_registered', { shortcut: 'F8' }), { value: false });
    const seen = await hold('F8', 200);
    assert.deepEqual(await eventsAfter(0), []);
    assert.ok(seen.keys.some((k) => k.type === 'KeyPress' && k.key === 'F8'));
  });

  it('frees every grab with unregister_all', async () => {
    await register(['F8', 'Control+F9']);
    assert.deepEqual(await invoke('is_registered', { shortcut: 'ctrl+f9' }), { value: true });
    await hold('F9', 100);
    assert.deepEqual(await eventsAfter(0), [], 'F9 without Control is not the shortcut');
    const mark = other.output().length;
    await display.x('xdotool', ['key', 'ctrl+F9']);
    assert.deepEqual(await eventsAfter(2), [
      { shortcut: 'Control+F9', state: 'Pressed' },
      { shortcut: 'Control+F9', state: 'Released' },
    ]);
    assert.ok(!xevKeys(other.output().slice(mark)).some((k) => k.type === 'KeyPress' && k.key === 'F9'));

    assert.deepEqual(await invoke('unregister_all', {}), { value: null });
    assert.deepEqual(await invoke('is_registered', { shortcut: 'F8' }), { value: false });
    const after = other.output().length;
    await display.x('xdotool', ['key', 'F8', 'ctrl+F9']);
    await sleep(200);
    assert.deepEqual(await eventsAfter(0), []);
    const pressed = xevKeys(other.output().slice(after)).filter((k) => k.type === 'KeyPress').map((k) => k.key);
    assert.ok(pressed.includes('F8') && pressed.includes('F9'), JSON.stringify(pressed));
  });

  it('holds at most two shortcuts, and the rest of the typing reaches the focused window', async () => {
    await register(['E', '1']);
    const tooMany = { error: 'too many shortcuts: at most 2 can be registered at a time' };
    for (const more of [['P'], ['P', 'W'], ['Shift+F8']]) {
      assert.deepEqual(await invoke('register', `{ shortcuts: ${JSON.stringify(more)}, handler: window.__channel }`), tooMany);
      for (const shortcut of more) assert.deepEqual(await invoke('is_registered', { shortcut }), { value: false }, shortcut);
    }
    const mark = other.output().length;
    await display.x('xdotool', ['type', '--delay', '40', 'secret pw1z']);
    const events = await eventsAfter(2);
    assert.deepEqual([...new Set(events.map((e) => e.shortcut))].sort(), ['1', 'E'], JSON.stringify(events));
    await poll('the typing reached the focused window', () => xevKeys(other.output().slice(mark)).some((k) => k.type === 'KeyRelease' && k.key === 'z'));
    const typed = xevKeys(other.output().slice(mark)).filter((k) => k.type === 'KeyPress').map((k) => k.key);
    assert.deepEqual(typed, ['s', 'c', 'r', 't', 'space', 'p', 'w', 'z']);
    assert.deepEqual(await invoke('unregister_all', {}), { value: null });
  });

  it('gives the keys back when the page is loaded again', async () => {
    await register(['F8']);
    await reloadWith(page, {}, 30_000);
    assert.deepEqual(await invoke('is_registered', { shortcut: 'F8' }), { value: false });
    const seen = await hold('F8', 100);
    assert.ok(seen.keys.some((k) => k.type === 'KeyPress' && k.key === 'F8'));
  });

  it('refuses malformed shortcuts and arguments with a reason', async () => {
    assert.deepEqual(await invoke('register', { shortcuts: ['Ctrl+Foo'], handler: 1 }), {
      error: 'shortcut "Ctrl+Foo": unknown key "Foo"',
    });
    assert.deepEqual(await invoke('register', { shortcuts: 'F8', handler: 1 }), {
      error: 'invalid arguments: "shortcuts" must be a list of texts',
    });
    assert.deepEqual(await invoke('register', { shortcuts: ['F8'] }), {
      error: 'invalid arguments: "handler" must be a channel id',
    });
    assert.deepEqual(await invoke('is_registered', { shortcut: 'Escape' }), {
      error: 'shortcut "Escape": unknown key "Escape"',
    });
  });
});
