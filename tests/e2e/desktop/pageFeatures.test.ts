import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { join } from 'node:path';
import { before, describe, it } from 'node:test';
import { connectToApp } from '../lib/cdp.ts';
import { useDesktop } from '../lib/desktopSuite.ts';
import { until } from '../lib/patience.ts';
import { ARTIFACTS, SHELL_BINARY } from '../lib/paths.ts';
import { screenshot } from '../lib/x11.ts';

interface Geometry {
  x: number;
  y: number;
  width: number;
  height: number;
}

// What the window gives its page beyond plain browsing: the clipboard, full screen, no zoom of its
// own, and a drag region that moves the window yet lets a double click through.
describe('the window and its page', () => {
  const desktop = useDesktop({ windowManager: true });
  const page = {
    evaluate: <T = unknown>(expression: string, options?: { userGesture?: boolean }) => desktop.page.evaluate<T>(expression, options),
    send: (method: string, params?: object) => desktop.page.send(method, params),
  };
  const display = { x: (cmd: string, args: string[]) => desktop.display.x(cmd, args) };
  const xdo = (...args: (string | number)[]) => display.x('xdotool', args.map(String));
  const gesture = <T>(expression: string) => page.evaluate<T>(expression, { userGesture: true });
  const clipboard = () => display.x('xclip', ['-o', '-selection', 'clipboard']).catch(() => '');
  const setClipboard = async (text: string) => {
    // xclip stays to serve the selection until another client takes it, or the display ends.
    await display.x('bash', ['-c', `printf %s ${JSON.stringify(text)} | xclip -selection clipboard -i >/dev/null 2>&1 &`]);
    await until('the clipboard is set', async () => (await clipboard()) === text);
  };
  const geometry = async (): Promise<Geometry> => {
    const out = await xdo('getwindowgeometry', '--shell', desktop.windowId);
    const get = (k: string) => Number(out.match(new RegExp(`^${k}=(-?\\d+)`, 'm'))?.[1]);
    return { x: get('X'), y: get('Y'), width: get('WIDTH'), height: get('HEIGHT') };
  };
  const invoke = (cmd: string) => page.evaluate(`window.__PARLUNE_BRIDGE__.invoke('plugin:window|${cmd}')`);
  // Qt reports a window maximized as soon as it asks; the window manager resizes it later, and on a
  // busy machine the pointer would land on the old geometry.
  const placed = (what: string, maximized: boolean, normal?: Geometry) =>
    until(what, async () => {
      const g = await geometry();
      return (maximized ? g.width === 1920 && g.height === 1080 : normal ? JSON.stringify(g) === JSON.stringify(normal) : g.width < 1920) && g;
    });

  before(() => {
    mkdirSync(ARTIFACTS, { recursive: true });
  });

  // A button in the page that copies `text` when clicked, put where the pointer reaches it.
  const copyButton = (text: string) =>
    page.evaluate(`(() => {
      document.querySelector('#copy-probe')?.remove();
      const button = Object.assign(document.createElement('button'), { id: 'copy-probe', textContent: 'copy' });
      button.style.cssText = 'position:fixed;left:200px;top:200px;width:120px;height:40px;z-index:99999';
      window.__copied = null;
      button.addEventListener('click', () => {
        window.__copied = 'pending';
        navigator.clipboard.writeText(${JSON.stringify(text)}).then(() => { window.__copied = 'copied'; }, (e) => { window.__copied = e.name + ': ' + e.message; });
      });
      document.body.append(button);
      return true;
    })()`);
  // A person's click: through the window system, as a hand on the mouse makes it.
  const clickCopyButton = async () => {
    await xdo('mousemove', '--window', desktop.windowId, 260, 220);
    await xdo('click', 1);
    return until('the copy answered', async () => {
      const answer = await page.evaluate<string | null>('window.__copied');
      return answer !== 'pending' && answer;
    });
  };
  const writeText = (text: string, opts: { userGesture?: boolean } = {}) =>
    page.evaluate<string>(`navigator.clipboard.writeText(${JSON.stringify(text)}).then(() => 'copied', (e) => e.name + ': ' + e.message)`, opts);

  it('copies to the system clipboard from the app through its clipboard command', async () => {
    const text = `copied-by-click-${Math.random().toString(36).slice(2)}`;
    await setClipboard('before');
    await copyButton(text);
    assert.equal(await clickCopyButton(), 'copied');
    await until('navigator.clipboard.writeText reaches the X clipboard', async () => (await clipboard()) === text);
  });

  it('puts text on the clipboard only for a person who just acted in the shown window, and only a few KiB', async () => {
    await setClipboard('kept');
    const refusedWithout = 'NotAllowedError: clipboard refused: no action of the person in the window just before';
    // No action at all, and an activation the page has but no person made.
    assert.equal(await writeText('no-gesture'), refusedWithout);
    assert.equal(await writeText('engine-gesture', { userGesture: true }), refusedWithout);
    // A script calling the command itself fares no better.
    const direct = await page.evaluate<string>(`window.__PARLUNE_BRIDGE__.invoke('write_clipboard_text', { text: 'direct' }).then(() => 'copied', String)`);
    assert.equal(direct, 'clipboard refused: no action of the person in the window just before');
    // One click, one copy: a second write on the same click is refused.
    await copyButton('first');
    assert.equal(await clickCopyButton(), 'copied');
    await until('the click copied', async () => (await clipboard()) === 'first');
    assert.equal(await writeText('second'), refusedWithout);
    // Past 4 KiB of text, even on a click.
    await copyButton('x'.repeat(4097));
    assert.equal(await clickCopyButton(), 'NotAllowedError: clipboard refused: the text is longer than 4096 bytes');
    await copyButton('\u00e7'.repeat(2049));
    assert.equal(await clickCopyButton(), 'NotAllowedError: clipboard refused: the text is longer than 4096 bytes');
    await copyButton('y'.repeat(4096));
    assert.equal(await clickCopyButton(), 'copied');
    await until('4096 bytes are copied', async () => (await clipboard()) === 'y'.repeat(4096));
    await setClipboard('kept');
    // Hidden in the tray, right after a click.
    await copyButton('while-hidden');
    await page.evaluate(`document.querySelector('#copy-probe').addEventListener('click', () => window.__PARLUNE_BRIDGE__.invoke('plugin:window|close'), { capture: true })`);
    assert.equal(await clickCopyButton(), 'NotAllowedError: clipboard refused: the window is not shown');
    assert.equal(await invoke('is_visible'), false);
    assert.equal(await clipboard(), 'kept');
    // Shown again by a second launch, the window copies on a click as before.
    await display.x(SHELL_BINARY, []);
    await until('the window is shown again', async () => (await invoke('is_visible')) === true);
    await xdo('windowactivate', '--sync', desktop.windowId);
    await copyButton('shown-again');
    assert.equal(await clickCopyButton(), 'copied');
    await until('the click copied', async () => (await clipboard()) === 'shown-again');
    await page.evaluate(`document.querySelector('#copy-probe').remove()`);
  });

  it('pastes into its own inputs', async () => {
    await setClipboard('pasted-in');
    await page.evaluate(`(() => {
      const input = Object.assign(document.createElement('input'), { id: 'paste-probe' });
      input.style.cssText = 'position:fixed;left:10px;top:60px;z-index:99999';
      document.body.append(input);
      input.focus();
      return true;
    })()`);
    await xdo('windowactivate', '--sync', desktop.windowId);
    await xdo('key', 'ctrl+v');
    await until('the text is pasted', async () => (await page.evaluate<string>(`document.querySelector('#paste-probe').value`)) === 'pasted-in');
    await page.evaluate(`document.querySelector('#paste-probe').remove()`);
  });

  it('gives a frame of another origin no clipboard', async () => {
    // A secure origin of its own (loopback, another port), whose page tries both ways at once.
    const framed = createServer((_, res) => {
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end(`<textarea>from-the-frame</textarea><script>
        document.querySelector('textarea').select();
        let copied = false;
        try { copied = document.execCommand('copy'); } catch {}
        const written = navigator.clipboard ? navigator.clipboard.writeText('from-the-frame').then(() => 'written', (e) => e.name) : Promise.resolve('no clipboard');
        written.then((written) => parent.postMessage({ copied, written }, '*'));
      </script>`);
    });
    await new Promise<void>((ok) => framed.listen(0, '127.0.0.1', ok));
    const src = `http://127.0.0.1:${(framed.address() as AddressInfo).port}/`;
    await setClipboard('kept');
    // The page's policy would not even load the frame; with it lifted the frame still gets nothing.
    const reload = async () => {
      await page.send('Page.reload');
      desktop.page.close();
      desktop.page = await connectToApp(desktop.shell.debugPort);
    };
    await page.send('Page.setBypassCSP', { enabled: true });
    await reload();
    try {
      const result = await gesture<{ copied: boolean; written: string }>(`new Promise((resolve) => {
        addEventListener('message', (e) => resolve(e.data), { once: true });
        document.body.append(Object.assign(document.createElement('iframe'), { src: ${JSON.stringify(src)} }));
      })`);
      assert.equal(await clipboard(), 'kept', `the frame reached the clipboard: ${JSON.stringify(result)}`);
      assert.deepEqual([result.copied, result.written === 'written'], [false, false]);
    } finally {
      await page.send('Page.setBypassCSP', { enabled: false });
      await reload();
      framed.close();
    }
  });

  it("gives script's own copy and cut nothing past the gate, after a person's click, shown or hidden in the tray, in the page or a frame of its own", async () => {
    const SCRIPTED = 'scripted '.repeat(1024);
    // On a click the probe selects 9 KiB in a text area of `where` (the page, or a blank frame of
    // the same origin made before the click), asks the engine to copy or cut it, and focuses an
    // input of that frame: a paste there reads the clipboard after the engine took the copy.
    const probe = (command: 'copy' | 'cut', where: 'page' | 'frame', hide: boolean) =>
      page.evaluate(`(() => {
        document.querySelector('#copy-probe')?.remove();
        document.querySelector('#frame-probe')?.remove();
        const frame = Object.assign(document.createElement('iframe'), { id: 'frame-probe' });
        frame.style.cssText = 'position:fixed;left:10px;top:300px;width:300px;height:100px;z-index:99999';
        document.body.append(frame);
        const doc = ${where === 'frame'} ? frame.contentDocument : document;
        const button = Object.assign(document.createElement('button'), { id: 'copy-probe', textContent: 'copy' });
        button.style.cssText = 'position:fixed;left:200px;top:200px;width:120px;height:40px;z-index:99999';
        window.__copied = null;
        button.addEventListener('click', () => {
          if (${hide}) window.__PARLUNE_BRIDGE__.invoke('plugin:window|close');
          const area = doc.createElement('textarea');
          area.value = ${JSON.stringify(SCRIPTED)};
          doc.body.append(area);
          area.select();
          const done = doc.execCommand('${command}');
          area.remove();
          window.__copied = String(done);
        });
        document.body.append(button);
        return true;
      })()`);
    // What a person's Ctrl+V in an input of `where` finds on the clipboard, read by the page's paste
    // event: it asks the engine for the clipboard after the engine has taken every earlier write.
    const pasted = async (where: 'page' | 'frame') => {
      await xdo('windowactivate', '--sync', desktop.windowId);
      await page.evaluate(`(() => {
        const doc = ${where === 'frame'} ? document.querySelector('#frame-probe').contentDocument : document;
        doc.querySelector('#paste-probe')?.remove();
        const input = Object.assign(doc.createElement('input'), { id: 'paste-probe' });
        window.__pasted = null;
        input.addEventListener('paste', (e) => { window.__pasted = e.clipboardData.getData('text/plain'); e.preventDefault(); }, { once: true });
        doc.body.append(input);
        input.focus();
        return true;
      })()`);
      await xdo('key', 'ctrl+v');
      return until('the paste arrived', async () => {
        const text = await page.evaluate<string | null>('window.__pasted');
        return text !== null && { text };
      });
    };
    const held = (text: string) => (text.includes('scripted') ? `${text.length} characters of the script's` : text);
    for (const command of ['copy', 'cut'] as const) {
      for (const where of ['page', 'frame'] as const) {
        for (const hide of [false, true]) {
          const what = `${command} in the ${where}${hide ? ', hidden in the tray' : ''}`;
          await setClipboard('kept');
          await probe(command, where, hide);
          const done = await clickCopyButton();
          // In the page the command itself is refused; in a frame the engine may take it first.
          if (where === 'page') assert.equal(done, 'false', what);
          if (hide) {
            await until('hidden in the tray', async () => (await invoke('is_visible')) === false);
            await display.x(SHELL_BINARY, []);
            await until('the window is shown again', async () => (await invoke('is_visible')) === true);
          }
          const { text } = await pasted(where);
          assert.ok(!text.includes('scripted'), `${what}: the clipboard held ${held(text)}`);
          assert.ok(!(await clipboard()).includes('scripted'), `${what}: the X clipboard held the script's text`);
          if (where === 'page') assert.equal(text, 'kept', what);
        }
      }
    }

    // A person's own copy keys still copy; a page's copy handler that puts 9 KiB in their place does not.
    for (const [what, handler, expected] of [
      ["a person's Ctrl+C", '', 'selected by hand'],
      ["a person's Ctrl+C, the page's handler swapping in 9 KiB", `e.clipboardData.setData('text/plain', ${JSON.stringify(SCRIPTED)}); e.preventDefault();`, ''],
    ] as const) {
      await setClipboard('kept');
      await page.evaluate(`(() => {
        document.querySelector('#select-probe')?.remove();
        const input = Object.assign(document.createElement('input'), { id: 'select-probe', value: 'selected by hand' });
        input.style.cssText = 'position:fixed;left:10px;top:60px;z-index:99999';
        window.__copyEvent = false;
        input.addEventListener('copy', (e) => { ${handler} window.__copyEvent = true; });
        document.body.append(input);
        input.focus();
        input.select();
        return true;
      })()`);
      await xdo('windowactivate', '--sync', desktop.windowId);
      await xdo('key', 'ctrl+c');
      await until(`${what}: the page saw the copy`, () => page.evaluate<boolean>('window.__copyEvent'));
      const { text } = await pasted('page');
      assert.equal(held(text), expected, what);
    }
    await page.evaluate(`['#copy-probe', '#frame-probe', '#select-probe', '#paste-probe'].forEach((s) => document.querySelector(s)?.remove())`);
  });

  it('leaves the page unzoomed by Ctrl + wheel and Ctrl + "+", "=" and "-"', async () => {
    const before = await page.evaluate<[number, number]>('[devicePixelRatio, innerWidth]');
    // Plain input afterwards is a barrier: once the page sees it, the zoom keys were handled.
    await page.evaluate(`(window.__seen = [], addEventListener('wheel', (e) => __seen.push(e.ctrlKey ? 'ctrl-wheel' : 'wheel')),
      addEventListener('keydown', (e) => __seen.push(e.key)), true)`);
    const g = await geometry();
    await xdo('mousemove', g.x + 640, g.y + 400);
    await xdo('click', 1);
    await xdo('keydown', 'ctrl', 'click', 4, 'click', 4, 'click', 4, 'keyup', 'ctrl');
    await xdo('key', 'ctrl+plus', 'ctrl+equal', 'ctrl+minus', 'ctrl+plus');
    await xdo('click', 5);
    await xdo('key', 'a');
    await until('the page saw the plain wheel and key', async () => {
      const seen = await page.evaluate<string[]>('__seen');
      return seen.includes('wheel') && seen.includes('a');
    });
    await page.evaluate('new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))');
    assert.deepEqual(await page.evaluate('[devicePixelRatio, innerWidth]'), before);
  });

  const video = `(() => {
    const v = document.querySelector('#fs-probe') ?? Object.assign(document.createElement('video'), { id: 'fs-probe' });
    v.style.cssText = 'position:fixed;left:0;top:0;width:200px;height:120px;background:#000';
    document.body.append(v);
    return v;
  })()`;
  const pageFullScreen = () => page.evaluate<[boolean, number]>(`[document.fullscreenElement?.id === 'fs-probe', innerWidth]`);

  it('puts a video in full screen and back to the window as it was, maximized or not', async () => {
    assert.equal(await page.evaluate('document.fullscreenEnabled'), true);
    const leaveBy = {
      exitFullscreen: () => page.evaluate('document.exitFullscreen().then(() => true)'),
      Escape: async () => {
        await xdo('windowactivate', '--sync', desktop.windowId);
        await xdo('key', 'Escape');
      },
    };
    for (const [state, leave] of [['normal', 'exitFullscreen'], ['normal', 'Escape'], ['maximized', 'Escape']] as const) {
      if (state === 'maximized') {
        await invoke('maximize');
        await until('maximized', () => invoke('is_maximized'));
      }
      const before = await placed('the window settled', state === 'maximized');
      await gesture(`${video}.requestFullscreen().then(() => true)`);
      await until(`${state}: full screen`, async () => {
        const g = await geometry();
        return g.width === 1920 && g.height === 1080;
      });
      // The page learns of its new size after the element went full screen.
      await until(`${state}: the page is full screen`, async () => {
        const [on, width] = await pageFullScreen();
        return on && width === 1920;
      });
      await screenshot(desktop.display, desktop.windowId, join(ARTIFACTS, `desktop-full-screen-${state}.png`));
      await leaveBy[leave]();
      await until(`${state}, ${leave}: back`, async () => JSON.stringify(await geometry()) === JSON.stringify(before));
      await until('the page left full screen', async () => !(await pageFullScreen())[0]);
      assert.equal(await invoke('is_maximized'), state === 'maximized');
    }
    await invoke('unmaximize');
    await until('restored', async () => (await invoke('is_maximized')) === false);
    await placed('restored in place', false);
  });

  it('maximizes and restores on a drag region double click, and moves the window on press and move', async () => {
    // A title bar as the interface builds one: press asks for the move, double click for maximize.
    await page.evaluate(`(() => {
      const bar = Object.assign(document.createElement('div'), { id: 'drag-probe' });
      bar.style.cssText = 'position:fixed;left:0;top:0;right:0;height:40px;z-index:99999;background:#345';
      const bridge = window.__PARLUNE_BRIDGE__;
      bar.addEventListener('mousedown', (e) => { if (e.button === 0) bridge.invoke('plugin:window|start_dragging'); });
      window.__toggles = 0;
      bar.addEventListener('dblclick', () => (window.__toggles++, bridge.invoke('plugin:window|internal_toggle_maximize')));
      const below = Object.assign(document.createElement('div'), { id: 'below-probe' });
      below.style.cssText = 'position:fixed;left:250px;top:250px;width:200px;height:100px;z-index:99999;background:#543';
      window.__below = 0;
      below.addEventListener('click', () => window.__below++);
      document.body.append(bar, below);
      return true;
    })()`);
    const isMaximized = () => invoke('is_maximized') as Promise<boolean>;
    const normal = await geometry();
    for (const [i, expected] of [true, false].entries()) {
      const g = await geometry();
      await xdo('mousemove', g.x + 300, g.y + 20);
      await xdo('click', '--repeat', 2, '--delay', 80, 1);
      await until(`double click: maximized ${expected}`, async () => (await isMaximized()) === expected);
      const now = await placed(`double click: placed maximized ${expected}`, expected, normal);
      // Once, not twice: a click below the bar after the double click reaches the page only once
      // the program and the window manager have taken every press before it, and a second toggle
      // would have been asked for on the same channel before the question after it.
      await xdo('mousemove', '--window', desktop.windowId, 350, 300);
      await xdo('click', 1);
      await until('the click below the bar reached the page', async () => (await page.evaluate<number>('window.__below')) === i + 1);
      assert.deepEqual([await page.evaluate('window.__toggles'), await isMaximized(), await geometry()], [i + 1, expected, now]);
    }

    await xdo('mousemove', normal.x + 300, normal.y + 20);
    await xdo('mousedown', 1);
    // In small steps, as a hand moves a mouse. The window manager takes the move over once the press
    // has gone through the page and the program, later on a busy machine; from then on the window
    // keeps the pointer where it held it. Taken over k steps in, the window moves 50 - k steps.
    let from = 0;
    for (let step = 1; step <= 50; step++) {
      await xdo('mousemove', normal.x + 300 + step * 3, normal.y + 20 + step * 2);
      if (from > 0) continue;
      const g = await geometry();
      if (g.x !== normal.x || g.y !== normal.y) from = step;
    }
    await xdo('mouseup', 1);
    assert.ok(from > 0 && from <= 40, `the window followed the pointer from step ${from} of 50`);
    const followed = ([dx, dy]: number[]) => {
      const k = Math.round((150 - dx!) / 3);
      return k >= 0 && k <= from && Math.abs(150 - 3 * k - dx!) <= 3 && Math.abs(100 - 2 * k - dy!) <= 3;
    };
    const offset = async () => {
      const g = await geometry();
      return [g.x - normal.x, g.y - normal.y, g.width, g.height];
    };
    const [, , width, height] = await until('the window moved with the pointer', async () => {
      const moved = await offset();
      return followed(moved) && moved;
    });
    assert.deepEqual([width, height], [normal.width, normal.height]);
    assert.equal(await isMaximized(), false);
  });

  it('tells where the window is as the window system has it, right after each move', async () => {
    const position = async () => {
      const [inner, outer] = await Promise.all([invoke('inner_position'), invoke('outer_position')]);
      return { inner, outer };
    };
    // Placed by the window manager at start (the interface may ask at once), moved 40 times by it,
    // asked straight after each move. Frameless: the frame lies where the client area does.
    const at = (g: Geometry) => ({ inner: { x: g.x, y: g.y }, outer: { x: g.x, y: g.y } });
    // The window manager may still be placing the window when the move returns: the answer counts
    // when the window system gives the same place just before and just after it.
    const askedWhileStill = () =>
      until('the window stands still around the question', async () => {
        const before = await geometry();
        const asked = await position();
        const after = await geometry();
        return before.x === after.x && before.y === after.y && { asked, placedAt: after };
      });
    const start = await askedWhileStill();
    assert.deepEqual(start.asked, at(start.placedAt));
    for (let i = 0; i < 40; i++) {
      await xdo('windowmove', '--sync', desktop.windowId, 40 + i * 13, 30 + i * 7);
      const { asked, placedAt } = await askedWhileStill();
      assert.deepEqual(asked, at(placedAt), `after move ${i + 1}`);
    }
    await invoke('maximize');
    await placed('maximized', true);
    assert.deepEqual(await position(), at({ x: 0, y: 0, width: 0, height: 0 }));
    await invoke('unmaximize');
    const back = await placed('restored', false);
    assert.deepEqual(await position(), at(back));
  });
});
