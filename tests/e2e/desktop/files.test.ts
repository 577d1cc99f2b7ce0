import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync, lstatSync } from 'node:fs';
import { join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, beforeEach, describe, it } from 'node:test';
import { useDesktop } from '../lib/desktopSuite.ts';
import { until } from '../lib/patience.ts';
import { throwawayUser } from '../lib/throwawayUser.ts';
import { bundleWebModules } from '../lib/webModules.ts';

// Every path of the tree, links marked, so a test sees that nothing was written anywhere; the
// webview's own profile and cache folders change by themselves and are left out.
function listing(root: string): string[] {
  const out: string[] = [];
  const walk = (dir: string) => {
    for (const name of readdirSync(dir).sort()) {
      if (name === '.local' || name === '.cache') continue;
      const full = join(dir, name);
      const link = lstatSync(full).isSymbolicLink();
      out.push(relative(root, full) + (link ? '@' : ''));
      if (!link && lstatSync(full).isDirectory()) walk(full);
    }
  };
  walk(root);
  return out;
}

const pattern = (n: number) => Uint8Array.from({ length: n }, (_, i) => ((i * 131) ^ (i >> 9)) & 255);
const PATTERN_JS = `(n) => Uint8Array.from({ length: n }, (_, i) => ((i * 131) ^ (i >> 9)) & 255)`;

describe('Downloads files and the opener through the real bridge', () => {
  const user = throwawayUser('parlune-files-', 'Incoming');
  const { root, home, downloads: dl, opened, openedLines } = user;
  const secret = join(home, 'secret');
  // The folders are in place before the program starts.
  before(() => {
    for (const dir of [join(dl, 'sub'), join(home, 'Incoming2'), secret]) mkdirSync(dir, { recursive: true });
    writeFileSync(join(secret, 'key.txt'), 'secret');
    symlinkSync(secret, join(dl, 'out'));
  });
  const desktop = useDesktop({ devserver: false, program: { env: () => ({ ...user.env, LOCALAPPDATA: join(home, 'local') }) } });
  const page = {
    evaluate: <T = unknown>(expression: string) => desktop.page.evaluate<T>(expression),
    send: (method: string, params?: object) => desktop.page.send(method, params),
  };
  const api = (call: string) => page.evaluate<{ ok?: unknown; error?: string }>(`(async () => {
    const { fs, path, opener } = window.__services;
    const bridge = window.__services.shellBridge();
    try { return { ok: await ${call} }; } catch (e) { return { error: String(e) }; }
  })()`);
  const waitForOpened = async (count: number) => {
    await until(`${count} links opened`, () => openedLines().length >= count);
    return openedLines();
  };

  before(async () => {
    const entry = resolve(fileURLToPath(import.meta.url), '../pages/shellServices.ts');
    await page.evaluate(await bundleWebModules(entry, '__services'));
  });
  after(() => user.remove());
  beforeEach(() => rmSync(opened, { force: true }));

  it('resolves the Downloads folder from the user dirs and joins names to it', async () => {
    assert.deepEqual(await api(`path.downloadDir(bridge)`), { ok: dl });
    assert.deepEqual(await api(`path.join(bridge, ${JSON.stringify(dl)}, 'a b.txt')`), { ok: join(dl, 'a b.txt') });
    const other = await api(`bridge.invoke('plugin:path|resolve_directory', { directory: 'Home' })`);
    assert.match(String(other.error), /unknown directory/);
  });

  it('writes a named file in Downloads with its exact bytes, several MiB too', async () => {
    const size = 6 * 1024 * 1024 + 5;
    assert.deepEqual(await api(`fs.writeFile(bridge, 'hello.txt', new TextEncoder().encode('héllo'), { baseDir: 'Download' })`), {});
    assert.equal(readFileSync(join(dl, 'hello.txt'), 'utf8'), 'héllo');
    assert.deepEqual(await api(`fs.writeFile(bridge, ${JSON.stringify(join(dl, 'sub', 'big.bin'))}, (${PATTERN_JS})(${size}))`), {});
    assert.ok(readFileSync(join(dl, 'sub', 'big.bin')).equals(pattern(size)));
    // Writing again replaces the whole file.
    await api(`fs.writeFile(bridge, 'hello.txt', new Uint8Array([0, 255]), { baseDir: 'Download' })`);
    assert.deepEqual([...readFileSync(join(dl, 'hello.txt'))], [0, 255]);
    assert.deepEqual(readdirSync(dl).sort(), ['hello.txt', 'out', 'sub']);
  });

  it('refuses writes that leave the folder, and writes nothing anywhere', async () => {
    const before = listing(root);
    const refused: Array<[string, string]> = [
      ['../escape.txt', `{ baseDir: 'Download' }`],
      ['sub/../../escape.txt', `{ baseDir: 'Download' }`],
      [join(secret, 'new.txt'), '{}'],
      ['out/new.txt', `{ baseDir: 'Download' }`],
      [join(dl, 'out', 'key.txt'), '{}'],
      [join(home, 'Incoming2', 'new.txt'), '{}'],
      [join(home, 'Incomingx.txt'), '{}'],
      ['new.txt', '{}'],
      [join(dl, 'new.txt'), `{ baseDir: 'Download' }`],
    ];
    for (const [path, options] of refused) {
      const reply = await api(`fs.writeFile(bridge, ${JSON.stringify(path)}, new Uint8Array([1]), ${options})`);
      assert.ok(reply.error, `${path} was written`);
    }
    const unsupported = await api(`bridge.invoke('plugin:fs|write_file', new Uint8Array([1]), { headers: { path: 'x.txt', options: JSON.stringify({ baseDir: 'Download', append: true }) } })`);
    assert.match(String(unsupported.error), /unsupported option: append/);
    assert.deepEqual(listing(root), before);
  });

  it('refuses file names with control or bidirectional characters, and names too long, writing nothing', async () => {
    const before = listing(root);
    const controls = ['\0', '\n', '\r', '\t', '\x1b', '\x7f', '\x85', '\x9b'];
    const bidi = ['\u202a', '\u202b', '\u202c', '\u202d', '\u202e', '\u2066', '\u2067', '\u2068', '\u2069'];
    for (const c of [...controls, ...bidi]) {
      const code = `U+${c.codePointAt(0)!.toString(16).toUpperCase().padStart(4, '0')}`;
      for (const [path, options] of [[`report${c}txt.exe`, `{ baseDir: 'Download' }`], [join(dl, `sub${c}`, 'a.txt'), '{}']]) {
        const reply = await api(`fs.writeFile(bridge, ${JSON.stringify(path)}, new Uint8Array([1]), ${options})`);
        assert.deepEqual(reply, { error: `not allowed in a file name: ${code}` }, JSON.stringify(path));
      }
    }
    for (const path of ['n'.repeat(256), `sub/${'n'.repeat(300)}.txt`]) {
      const reply = await api(`fs.writeFile(bridge, ${JSON.stringify(path)}, new Uint8Array([1]), { baseDir: 'Download' })`);
      assert.deepEqual(reply, { error: 'name too long' });
    }
    assert.deepEqual(listing(root), before);
  });

  it('refuses every read through the permission set, and checks existence only inside', async () => {
    for (const cmd of ['read_file', 'read_text_file', 'read', 'read_text_file_lines']) {
      const reply = await api(`bridge.invoke('plugin:fs|${cmd}', { path: ${JSON.stringify(join(dl, 'hello.txt'))} })`);
      assert.deepEqual(reply, { error: `Command plugin:fs|${cmd} not allowed by ACL` });
    }
    writeFileSync(join(dl, 'there.txt'), 'x');
    assert.deepEqual(await api(`fs.exists(bridge, 'there.txt', { baseDir: 'Download' })`), { ok: true });
    assert.deepEqual(await api(`fs.exists(bridge, ${JSON.stringify(join(dl, 'sub'))})`), { ok: true });
    assert.deepEqual(await api(`fs.exists(bridge, 'nothing.txt', { baseDir: 'Download' })`), { ok: false });
    for (const outside of [join(secret, 'key.txt'), join(dl, 'out', 'key.txt'), '/etc/passwd', join(home, 'Incoming2')]) {
      const reply = await api(`fs.exists(bridge, ${JSON.stringify(outside)})`);
      assert.match(String(reply.error), /forbidden path/, outside);
    }
  });

  it('opens web and mail addresses in the system handler and refuses anything else', async () => {
    // What was asked for, and what the system handler got.
    const accepted: Array<[string, string]> = [
      ['https://example.com/a?b=c%20d;x', 'https://example.com/a?b=c%20d;x'],
      ['mailto:someone@example.com', 'mailto:someone@example.com'],
      ['mailto:a@example.com,b@example.com?subject=Hi%20there&body=Line%0D%0Atwo%26more', 'mailto:a@example.com,b@example.com?subject=Hi%20there&body=Line%0D%0Atwo%26more'],
      ['tel:+15550100', 'tel:+15550100'],
      // Fields that could attach a local file or speak for someone else are left out.
      ['mailto:a@example.com?attach=/etc/passwd', 'mailto:a@example.com'],
      ['mailto:c@example.com?Subject=x&X-Mailer=y&CC=d@example.com&attachment=%2Fetc%2Fshadow&In-Reply-To=%3Cid%3E&BCC=e@example.com&TO=f@example.com', 'mailto:c@example.com?subject=x&cc=d@example.com&bcc=e@example.com&to=f@example.com'],
    ];
    for (const [url] of accepted) {
      assert.deepEqual(await api(`opener.openUrl(bridge, ${JSON.stringify(url)})`), {}, url);
    }
    // An address that is not strictly well formed is refused rather than guessed at, and so is
    // one with a user name in it, which can make it read as another site.
    const refused = [
      'file:///etc/passwd', 'javascript:alert(1)', '/etc/passwd', join(dl, 'hello.txt'), 'https://', 'https://example.com/a b',
      'https://user:pass@example.com/', 'https://example.com@evil.example/', 'http://user@example.com/', 'https://@example.com/',
      'HTTPS://bank.example%40evil.example@evil.example/',
    ];
    for (const url of refused) {
      const reply = await api(`opener.openUrl(bridge, ${JSON.stringify(url)})`);
      assert.match(String(reply.error), /not allowed to open/, url);
    }
    const denied = await api(`bridge.invoke('plugin:opener|open_path', { path: '/etc/passwd' })`);
    assert.deepEqual(denied, { error: 'Command plugin:opener|open_path not allowed by ACL' });
    // One more address that opens, asked for after the refused ones: once the handler has it,
    // nothing refused before it is still on its way.
    assert.deepEqual(await api(`opener.openUrl(bridge, 'https://example.com/last')`), {});
    const handed = [...accepted.map(([, handed]) => handed), 'https://example.com/last'];
    await until('the last address opened', () => openedLines().includes('https://example.com/last'));
    assert.deepEqual((await waitForOpened(handed.length)).sort(), handed.sort());
  });

  it('reveals a file of the Downloads folder, and nothing outside it', async () => {
    writeFileSync(join(dl, 'shown.txt'), 'x');
    for (const path of [join(secret, 'key.txt'), join(dl, 'out', 'key.txt'), join(dl, 'missing.txt')]) {
      const reply = await api(`opener.revealItemInDir(bridge, ${JSON.stringify(path)})`);
      assert.ok(reply.error, path);
    }
    assert.deepEqual(await api(`opener.revealItemInDir(bridge, ${JSON.stringify(join(dl, 'shown.txt'))})`), {});
    assert.deepEqual(await waitForOpened(1), [dl]);
  });

  it('sends link clicks meant for a new window to the system handler, not the webview', async () => {
    await page.evaluate(`(() => {
      const add = (id, href, target, handled) => {
        const a = document.createElement('a');
        Object.assign(a, { id, href, textContent: id });
        if (target) a.target = target;
        if (handled) a.addEventListener('click', (e) => e.preventDefault());
        Object.assign(a.style, { position: 'fixed', left: '10px', top: 10 + 30 * document.querySelectorAll('a.t').length + 'px', zIndex: 99999, background: '#fff', padding: '4px' });
        a.className = 't';
        document.body.append(a);
      };
      add('blank', 'https://example.com/blank', '_blank');
      add('plain', 'https://example.com/plain');
      add('handled', 'https://example.com/handled', '_blank', true);
      add('script', 'javascript:void(0)', '_blank');
      add('file', 'file:///etc/passwd', '_blank');
      add('phone', 'tel:+15550100', '_blank');
    })()`);
    const click = async (id: string, modifiers = 0, button = 'left') => {
      const { x, y } = await page.evaluate<{ x: number; y: number }>(`(() => {
        const r = document.getElementById('${id}').getBoundingClientRect();
        return { x: r.left + 5, y: r.top + r.height / 2 };
      })()`);
      for (const type of ['mousePressed', 'mouseReleased']) {
        await page.send('Input.dispatchMouseEvent', { type, x, y, modifiers, button, clickCount: 1 });
      }
    };
    const ALT = 1;
    const CTRL = 2;
    const META = 4;
    // None of these is for the system handler.
    await click('plain');
    await click('handled');
    await click('script');
    await click('file');
    await click('blank', ALT);
    await click('blank', META);
    await click('blank', 0, 'middle');
    // These are.
    await click('blank');
    assert.deepEqual(await waitForOpened(1), ['https://example.com/blank']);
    await click('plain', CTRL);
    await click('phone');
    assert.deepEqual((await waitForOpened(3)).sort(), ['https://example.com/blank', 'https://example.com/plain', 'tel:+15550100']);
    // One more link that opens: once it has, nothing the clicks before it did is still on its way.
    await click('blank');
    assert.deepEqual((await waitForOpened(4)).slice(3), ['https://example.com/blank']);
    assert.equal(openedLines().length, 4);
    assert.equal(await page.evaluate('location.href'), 'app://parlune/index.html');
    assert.equal(await page.evaluate(`document.getElementById('blank') !== null`), true);
  });
});
