import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, realpathSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { useDesktop } from '../lib/desktopSuite.ts';
import { until } from '../lib/patience.ts';
import { SHELL_BINARY } from '../lib/paths.ts';
import { startProcess, type Running } from '../lib/process.ts';

describe('single instance and link launching', () => {
  const home = mkdtempSync(join(tmpdir(), 'parlune-home-'));
  const desktop = useDesktop({ windowManager: true, program: { args: ['PARLUNE://join/AbC'], env: () => ({ HOME: home }) } });
  let mapWatch: Running;
  const env = () => {
    const e: NodeJS.ProcessEnv = { ...desktop.display.env, HOME: home };
    delete e.XDG_CURRENT_DESKTOP;
    return e;
  };

  const wmState = async () => (await desktop.display.x('xprop', ['-id', desktop.windowId, 'WM_STATE'])).match(/window state: (\w+)/)?.[1];
  const minimize = async () => {
    await desktop.display.x('xdotool', ['windowminimize', desktop.windowId]);
    await until('the window is minimized', async () => (await wmState()) === 'Iconic');
  };
  const shownAndActive = () =>
    until('the window is shown and active', async () => {
      const active = await desktop.display.x('xdotool', ['getactivewindow']).catch(() => '');
      return (await wmState()) === 'Normal' && active.trim() === desktop.windowId;
    });
  const secondLaunch = async (args: string[]) => {
    const second = await startProcess(SHELL_BINARY, args, null, { env: env() });
    const code = await new Promise<number | null>((resolve) => second.child.once('exit', resolve));
    return { code, output: second.output() };
  };
  const links = () => desktop.page.evaluate<string[][]>('window.__links');
  const current = () => desktop.page.evaluate<string[] | null>(`window.__PARLUNE_BRIDGE__.invoke('plugin:deep-link|get_current')`);

  before(async () => {
    await desktop.page.evaluate(`(window.__links = [], window.__PARLUNE_BRIDGE__.listen('deep-link://new-url', (e) => window.__links.push(e.payload)))`);
    // A window the window manager takes in gets reparented into its frame: any such event from
    // here on would be a window opened by a second launch.
    mapWatch = await startProcess('xev', ['-root', '-event', 'substructure'], null, { env: desktop.display.env });
  });
  after(async () => {
    await mapWatch?.stop();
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
    const entry = readFileSync(join(desktop.display.env.XDG_DATA_HOME!, 'applications', 'com.kelm.tarnwicklive.desktop'), 'utf8');
    assert.match(entry, new RegExp(`^Exec=("?)${realpathSync(SHELL_BINARY)}\\1 %u$`, 'm'));
  });

  it('hands a second launch with a link to the running page and brings the window back', async () => {
    await minimize();
    const second = await secondLaunch(['TarnWickLive://join/x y']);
    assert.equal(second.code, 0, second.output);
    assert.doesNotMatch(second.output, /did not take/);
    await until('the page got the link', async () => (await links()).length > 0);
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
