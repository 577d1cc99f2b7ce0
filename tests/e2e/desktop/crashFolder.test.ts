import assert from 'node:assert/strict';
import { chmodSync, lchownSync, lstatSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { connectToApp, type PageSession } from '../lib/cdp.ts';
import { startShell, type Shell } from '../lib/shell.ts';
import { startDisplay, waitForWindow, type Display } from '../lib/x11.ts';

const NOBODY = 65534;

/** Every entry below `root` with its owner, mode and bytes, links not followed. */
function listing(root: string): string[] {
  const out: string[] = [];
  const walk = (dir: string) => {
    for (const name of readdirSync(dir).sort()) {
      const full = join(dir, name);
      const st = lstatSync(full);
      const bytes = st.isFile() ? ` ${readFileSync(full, 'utf8')}` : '';
      out.push(`${relative(root, full)} ${st.uid} ${st.mode.toString(8)}${st.isSymbolicLink() ? ' link' : ''}${bytes}`);
      if (st.isDirectory()) walk(full);
    }
  };
  walk(root);
  return out;
}

// Without LOCALAPPDATA the crash folder lies in the temporary folder, which every user can write to.
describe('the crash folder in a temporary folder shared with other users', { skip: process.getuid?.() !== 0 && 'needs root to plant another user\'s folder' }, () => {
  const root = mkdtempSync(join(tmpdir(), 'parlune-crash-'));
  const shared = join(root, 'tmp');
  const top = join(shared, 'Tarnwick Live');
  const crashes = join(top, 'crashes');
  const secret = join(root, 'home', '.ssh', 'id_ed25519');
  let display: Display;
  let shell: Shell;
  let page: PageSession;
  const take = () => page.evaluate<string[]>(`window.__PARLUNE_BRIDGE__.invoke('take_crash_reports')`);

  before(async () => {
    mkdirSync(join(root, 'home', '.ssh'), { recursive: true });
    writeFileSync(secret, 'v0.1.0 -----BEGIN OPENSSH PRIVATE KEY-----');
    // Another user got there first: its folder, with a text of its own and a link to our key.
    mkdirSync(crashes, { recursive: true, mode: 0o755 });
    chmodSync(shared, 0o1777);
    writeFileSync(join(crashes, '1700000000000.txt'), 'v0.1.0 panicked at planted.cpp:1:1:\nfake');
    symlinkSync(secret, join(crashes, '1700000000001.txt'));
    for (const path of [top, crashes, join(crashes, '1700000000000.txt'), join(crashes, '1700000000001.txt')]) {
      lchownSync(path, NOBODY, NOBODY);
    }
    display = await startDisplay();
    shell = await startShell(display, [], { TMPDIR: shared, LOCALAPPDATA: undefined });
    await waitForWindow(display, 'Parlune');
    page = await connectToApp(shell.debugPort);
  });
  after(async () => {
    page?.close();
    await shell?.stop();
    await display?.stop();
    rmSync(root, { recursive: true, force: true });
  });

  it('starts normally and reads nothing from a folder another user made, nor deletes anything in it', async () => {
    const before = listing(root);
    assert.deepEqual(await take(), []);
    assert.deepEqual(listing(root), before);
    assert.match(shell.output(), new RegExp(`crash folder refused: ${shared}/Tarnwick Live is not a folder of this user`));
  });

  it('hands over only its own texts from its own folder, removing a planted link unread', async () => {
    rmSync(top, { recursive: true });
    mkdirSync(crashes, { recursive: true, mode: 0o700 });
    writeFileSync(join(crashes, '1700000000002.txt'), 'v0.1.0 panicked at src/x.cpp:1:2:\nours');
    symlinkSync(secret, join(crashes, '1700000000003.txt'));
    assert.deepEqual(await take(), ['v0.1.0 panicked at src/x.cpp:1:2:\nours']);
    assert.deepEqual(readdirSync(crashes), []);
    assert.equal(readFileSync(secret, 'utf8'), 'v0.1.0 -----BEGIN OPENSSH PRIVATE KEY-----');
  });
});
