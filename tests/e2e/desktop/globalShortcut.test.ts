import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { reloadWith } from '../lib/cdp.ts';
import { useDesktop } from '../lib/desktopSuite.ts';
import { until } from '../lib/patience.ts';
import { startProcess } from '../lib/process.ts';

// A key no test registers, typed into the focused window to know when xev has caught up.
const SENTINEL = 'F12';
// A shortcut registered only to be tapped after the keys a test is about: the shell reads the
// grabbed keys in the order X sends them, so once its press has come through, so has every press
// of a grabbed key before it.
const LAST = 'F7';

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
  // A plain X window standing for whatever program the user is in; it goes before the display.
  let other: Awaited<ReturnType<typeof startProcess>>;
  after(async () => {
    await other?.stop();
  });
  const desktop = useDesktop();
  const page = { evaluate: <T = unknown>(expression: string) => desktop.page.evaluate<T>(expression) };
  const x = (args: string[]) => desktop.display.x('xdotool', args);

  /** Calls a command; `args` is an object, or script text evaluated in the page. */
  const invoke = (cmd: string, args: object | string) =>
    page.evaluate(`window.__PARLUNE_BRIDGE__.invoke('plugin:global-shortcut|${cmd}', ${typeof args === 'string' ? args : JSON.stringify(args)})
      .then((value) => ({ value }), (error) => ({ error: String(error) }))`) as Promise<{ value?: unknown; error?: string }>;
  const register = async (shortcuts: string[]) =>
    assert.deepEqual(await invoke('register', `{ shortcuts: ${JSON.stringify(shortcuts)}, handler: window.__channel }`), { value: null });
  const takeEvents = () => page.evaluate<Array<{ shortcut: string; state: string }>>('window.__events.splice(0)');

  /**
   * Waits for `count` channel messages, then taps the registered shortcut `last` and waits for its
   * press and release: any message more for the keys before it has come by then. Returns the
   * messages before `last`'s own.
   */
  async function eventsAfter(count: number, last = LAST) {
    const seen: Array<{ shortcut: string; state: string }> = [];
    await until(`${count} shortcut messages`, async () => seen.push(...(await takeEvents())) >= count);
    await x(['key', last]);
    await until(`${last} tapped`, async () => (seen.push(...(await takeEvents())), seen.some((e) => e.shortcut === last && e.state === 'Released')));
    const at = seen.findIndex((e) => e.shortcut === last);
    assert.deepEqual(seen.slice(at), [{ shortcut: last, state: 'Pressed' }, { shortcut: last, state: 'Released' }], JSON.stringify(seen));
    return seen.slice(0, at);
  }

  /** What xev printed since `mark`, once it has printed a key typed now: X delivers in order. */
  async function focusedGot(mark: number) {
    await x(['key', SENTINEL]);
    await until('the focused window caught up', () => xevKeys(other.output().slice(mark)).some((k) => k.type === 'KeyRelease' && k.key === SENTINEL));
    return other.output().slice(mark);
  }

  /** Holds a key down for `ms`, then does `during`; returns what the focused window got meanwhile. */
  async function hold(key: string, ms: number, during?: () => Promise<unknown>) {
    const mark = other.output().length;
    await x(['keydown', key]);
    // The hold's length is what the test is about (a long one auto-repeats), not a wait for anything.
    await new Promise((r) => setTimeout(r, ms));
    await during?.();
    await x(['keyup', key]);
    const seen = await focusedGot(mark);
    // Each press the grab takes, auto-repeats included, shows there as a focus change for the grab.
    return { keys: xevKeys(seen).filter((k) => k.key !== SENTINEL), grabbed: seen.match(/FocusOut event[^\n]*\n\s*mode NotifyGrab/g)?.length ?? 0 };
  }

  before(async () => {
    other = await startProcess('stdbuf', ['-oL', 'xev', '-geometry', '200x200+40+40'], /Outer window is (0x[0-9a-f]+)/, { env: desktop.display.env });
    const otherWindow = other.match![1]!;
    await x(['windowunmap', '--sync', desktop.windowId]);
    await x(['windowfocus', '--sync', otherWindow]);
    await page.evaluate(`window.__events = [];
      window.__channel = window.__PARLUNE_BRIDGE__.transformCallback((m) => window.__events.push(m))`);
  });

  it('gives one Pressed and one Released for a long hold, and leaves typing to the focused window', async () => {
    await register(['F8', LAST]);
    const seen = await hold('F8', 1500, () => x(['key', 'a']));
    assert.deepEqual(await eventsAfter(2), [
      { shortcut: 'F8', state: 'Pressed' },
      { shortcut: 'F8', state: 'Released' },
    ]);
    assert.ok(seen.grabbed > 1, `no auto-repeat during the hold (${seen.grabbed} presses)`);
    assert.ok(!seen.keys.some((k) => k.type === 'KeyPress' && k.key === 'F8'), 'the focused window saw the shortcut');
    assert.ok(seen.keys.some((k) => k.type === 'KeyPress' && k.key === 'a'), 'typing did not reach the focused window');
  });

  it('still works with Num Lock on', async () => {
    await x(['key', 'Num_Lock']);
    try {
      const seen = await hold('F8', 200);
      assert.deepEqual(await eventsAfter(2), [
        { shortcut: 'F8', state: 'Pressed' },
        { shortcut: 'F8', state: 'Released' },
      ]);
      // The release went on to the focused window, with Num Lock's modifier (Mod2) in its state.
      assert.ok(seen.keys.some((k) => k.key === 'F8' && (k.state & 0x10) !== 0), JSON.stringify(seen.keys));
    } finally {
      await x(['key', 'Num_Lock']);
    }
  });

  it('sends nothing after unregister, and the key reaches the focused window again', async () => {
    assert.deepEqual(await invoke('unregister', { shortcuts: ['F8'] }), { value: null });
    assert.deepEqual(await invoke('is_registered', { shortcut: 'F8' }), { value: false });
    const seen = await hold('F8', 200);
    assert.deepEqual(await eventsAfter(0), []);
    assert.ok(seen.keys.some((k) => k.type === 'KeyPress' && k.key === 'F8'));
    assert.deepEqual(await invoke('unregister', { shortcuts: [LAST] }), { value: null });
  });

  it('frees every grab with unregister_all', async () => {
    await register(['F8', 'Control+F9']);
    assert.deepEqual(await invoke('is_registered', { shortcut: 'ctrl+f9' }), { value: true });
    // Both slots are taken: the registered F8 is the key tapped last.
    await hold('F9', 100);
    assert.deepEqual(await eventsAfter(0, 'F8'), [], 'F9 without Control is not the shortcut');
    const mark = other.output().length;
    await x(['key', 'ctrl+F9']);
    assert.deepEqual(await eventsAfter(2, 'F8'), [
      { shortcut: 'Control+F9', state: 'Pressed' },
      { shortcut: 'Control+F9', state: 'Released' },
    ]);
    assert.ok(!xevKeys(await focusedGot(mark)).some((k) => k.type === 'KeyPress' && k.key === 'F9'));

    assert.deepEqual(await invoke('unregister_all', {}), { value: null });
    assert.deepEqual(await invoke('is_registered', { shortcut: 'F8' }), { value: false });
    await register([LAST]);
    const after = other.output().length;
    await x(['key', 'F8', 'ctrl+F9']);
    assert.deepEqual(await eventsAfter(0), []);
    const pressed = xevKeys(await focusedGot(after)).filter((k) => k.type === 'KeyPress').map((k) => k.key);
    assert.ok(pressed.includes('F8') && pressed.includes('F9'), JSON.stringify(pressed));
    assert.deepEqual(await invoke('unregister_all', {}), { value: null });
  });

  it('holds at most two shortcuts, and the rest of the typing reaches the focused window', async () => {
    await register(['E', '1']);
    const tooMany = { error: 'too many shortcuts: at most 2 can be registered at a time' };
    for (const more of [['P'], ['P', 'W'], ['Shift+F8']]) {
      assert.deepEqual(await invoke('register', `{ shortcuts: ${JSON.stringify(more)}, handler: window.__channel }`), tooMany);
      for (const shortcut of more) assert.deepEqual(await invoke('is_registered', { shortcut }), { value: false }, shortcut);
    }
    const mark = other.output().length;
    await x(['type', '--delay', '40', 'secret pw1z']);
    // Both slots are taken, and the 1 comes after the p and the w: once its release has come
    // through, so has anything a refused P or W could have sent.
    const events: Array<{ shortcut: string; state: string }> = [];
    await until('the 1 released', async () => (events.push(...(await takeEvents())), events.some((e) => e.shortcut === '1' && e.state === 'Released')));
    assert.deepEqual([...new Set(events.map((e) => e.shortcut))].sort(), ['1', 'E'], JSON.stringify(events));
    await until('the typing reached the focused window', () => xevKeys(other.output().slice(mark)).some((k) => k.type === 'KeyRelease' && k.key === 'z'));
    const typed = xevKeys(other.output().slice(mark)).filter((k) => k.type === 'KeyPress').map((k) => k.key);
    assert.deepEqual(typed, ['s', 'c', 'r', 't', 'space', 'p', 'w', 'z']);
    assert.deepEqual(await invoke('unregister_all', {}), { value: null });
  });

  it('gives the keys back when the page is loaded again', async () => {
    await register(['F8']);
    await reloadWith(desktop.page, {});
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
