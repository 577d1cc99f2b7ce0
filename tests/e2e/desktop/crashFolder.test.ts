import assert from 'node:assert/strict';
import { chmodSync, lchownSync, lstatSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { after, describe, it } from 'node:test';
import { useDesktop } from '../lib/desktopSuite.ts';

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
  // Another user got there first: its folder, with a text of its own and a link to our key; made
  // before the program starts.
  mkdirSync(join(root, 'home', '.ssh'), { recursive: true });
  writeFileSync(secret, 'v0.1.0 -----BEGIN OPENSSH PRIVATE KEY-----');
  mkdirSync(crashes, { recursive: true, mode: 0o755 });
  chmodSync(shared, 0o1777);
  writeFileSync(join(crashes, '1700000000000.txt'), 'v0.1.0 panicked at planted.cpp:1:1:\nfake');
  symlinkSync(secret, join(crashes, '1700000000001.txt'));
  for (const path of [top, crashes, join(crashes, '1700000000000.txt'), join(crashes, '1700000000001.txt')]) {
    lchownSync(path, NOBODY, NOBODY);
  }
  const desktop = useDesktop({ devserver: false, program: { env: () => ({ TMPDIR: shared, LOCALAPPDATA: undefined }) } });
  after(() => rmSync(root, { recursive: true, force: true }));
  const take = () => desktop.page.evaluate<string[]>(`window.__PARLUNE_BRIDGE__.invoke('take_crash_reports')`);

  it('starts normally and reads nothing from a folder another user made, nor deletes anything in it', async () => {
    const before = listing(root);
    assert.deepEqual(await take(), []);
    assert.deepEqual(listing(root), before);
    assert.match(desktop.shell.output(), new RegExp(`crash folder refused: ${shared}/Tarnwick Live is not a folder of this user`));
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
