import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, realpathSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { connectToApp, type PageSession } from '../lib/cdp.ts';
import { startDevserver, type Devserver } from '../lib/devserver.ts';
import { SHELL_BINARY } from '../lib/paths.ts';
import { startProcess, type Running } from '../lib/process.ts';
import { startShell, type Shell } from '../lib/shell.ts';
import { startDisplay, waitForWindow, type Display } from '../lib/x11.ts';
import { PATIENCE_MS } from '../lib/patience.ts';

const poll = async (what: string, check: () => Promise<boolean>, timeoutMs = PATIENCE_MS) => {
  const until = Date.now() + timeoutMs;
  while (!(await check())) {
    assert.ok(Date.now() < until, `timed out waiting until ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
};

describe('single instance and link launching', () => {
  let display: Display;
  let dev: Devserver;
  let shell: Shell;
  let page: PageSession;
  let windowId: string;
  let mapWatch: Running;
  const home = mkdtempSync(join(tmpdir(), 'parlune-home-'));
  const env = () => {
    const e: NodeJS.ProcessEnv = { ...display.env, HOME: home };
    delete e.XDG_CURRENT_DESKTOP;
    return e;
  };

  const wmState = async () => (await display.x('xprop', ['-id', windowId, 'WM_STATE'])).match(/window state: (\w+)/)?.[1];
  const minimize = async () => {
    await display.x('xdotool', ['windowminimize', windowId]);
    await poll('the window is minimized', async () => (await wmState()) === 'Iconic');
  };
  const shownAndActive = () =>
    poll('the window is shown and active', async () => {
      const active = await display.x('xdotool', ['getactivewindow']).catch(() => '');
      return (await wmState()) === 'Normal' && active.trim() === windowId;
    });
  const secondLaunch = async (args: string[]) => {
    const second = await startProcess(SHELL_BINARY, args, null, { env: env() });
    const code = await new Promise<number | null>((resolve) => second.child.once('exit', resolve));
    return { code, output: second.output() };
  };
  const links = () => page.evaluate<string[][]>('window.__links');
  const current = () => page.evaluate<string[] | null>(`window.__PARLUNE_BRIDGE__.invoke('plugin:deep-link|get_current')`);

  before(async () => {
    display = await startDisplay({ windowManager: true });
    dev = await startDevserver();
    shell = await startShell(display, ['PARLUNE://join/AbC'], { HOME: home });
    windowId = await waitForWindow(display, 'Parlune');
    page = await connectToApp(shell.debugPort);
    await page.evaluate(`(window.__links = [], window.__PARLUNE_BRIDGE__.listen('deep-link://new-url', (e) => window.__links.push(e.payload)))`);
    // A window the window manager takes in gets reparented into its frame: any such event from
    // here on would be a window opened by a second launch.
    mapWatch = await startProcess('xev', ['-root', '-event', 'substructure'], null, { env: display.env });
  });
  after(async () => {
    page?.close();
    await mapWatch?.stop();
    await shell?.stop();
    await dev?.stop();
    await display?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  it('keeps the start-up link, in serialized form, for the page to read', async () => {
    assert.deepEqual(await current(), ['parlune://join/AbC']);
  });

  it('registers itself as the handler of both schemes at start', async () => {
    for (const scheme of ['parlune', 'tarnwicklive']) {
      const handler = await startProcess('xdg-mime', ['query', 'default', `x-scheme-handler/${scheme}`], null, { env: env() });
      await new Promise((resolve) => handler.child.once('exit', resolve));
      assert.equal(handler.output().trim(), 'com.kelm.tarnwicklive.desktop', scheme);
    }
    const entry = readFileSync(join(display.env.XDG_DATA_HOME!, 'applications', 'com.kelm.tarnwicklive.desktop'), 'utf8');
    assert.match(entry, new RegExp(`^Exec=("?)${realpathSync(SHELL_BINARY)}\\1 %u$`, 'm'));
  });

  it('hands a second launch with a link to the running page and brings the window back', async () => {
    await minimize();
    const second = await secondLaunch(['TarnWickLive://join/x y']);
    assert.equal(second.code, 0, second.output);
    assert.doesNotMatch(second.output, /did not take/);
    await poll('the page got the link', async () => (await links()).length > 0);
    assert.deepEqual(await links(), [['tarnwicklive://join/x%20y']]);
    assert.deepEqual(await current(), ['tarnwicklive://join/x%20y']);
    await shownAndActive();
  });

  it('shows the window for second launches that carry no link, and never opens another', async () => {
    const noLink = [[], ['--minimized'], ['parlune://join/B', '--minimized'], ['parlune://join/B', 'parlune://join/C'], ['https://example.com/'], ['not a link']];
    for (const args of noLink) {
      await minimize();
      const second = await secondLaunch(args);
      assert.equal(second.code, 0, `${JSON.stringify(args)}: ${second.output}`);
      assert.doesNotMatch(second.output, /did not take/);
      await shownAndActive();
    }
    // The event of the previous test is still the only one.
    assert.deepEqual(await links(), [['tarnwicklive://join/x%20y']]);
    assert.deepEqual(await current(), ['tarnwicklive://join/x%20y']);
    assert.doesNotMatch(mapWatch.output(), /ReparentNotify/);
  });
});
