// Writes the URL parser's expected results, taken from Node's WHATWG URL, for the native tests:
//   node tools/url_table/make_url_table.mjs > tests/native/fixtures/url_table.json
// Rows given as `hex` are raw bytes, read the way a UTF-8 decoder reads them.

const inputs = [
  // the link schemes, in the forms invites take
  'parlune://join/ABCD-1234#k=secret',
  'tarnwicklive://join/r0om?x=1',
  'parlune:join/ABCD',
  'parlune:',
  'parlune:/',
  'parlune://',
  'parlune:///',
  'parlune:////x',
  // letter case and scheme characters
  'PARLUNE://Join/AbC',
  'TarnWickLive:Opaque',
  'parlune+x.y-z://h',
  '1parlune://h',
  'par lune://h',
  'parlune',
  ':parlune',
  '',
  // spaces and controls
  '  parlune://h/a  ',
  '\u0000\u001f parlune://h\u0001 \u0000',
  'parlune://h/a b?c d#e f',
  'par\tlu\nne://h/\ra\tb',
  'parlune://h/\u0001\u007f',
  'parlune:a b ?c',
  'parlune:a\u0000b',
  'parlune:a b',
  // percent escapes are kept, never decoded
  'parlune://h/%41%zz%',
  'parlune://h%20x/',
  'parlune://%41/',
  'parlune:%2e%2E',
  'parlune://h/%2e/%2E%2e/x',
  'parlune://h/a/./b/../c/.%2e',
  'parlune://h/..',
  'parlune://h/a/..',
  'parlune://h/a/../..',
  'parlune:/..',
  'parlune:/a/../..//b',
  'parlune:/.//x',
  'parlune:/..//x',
  // authority forms
  'parlune://user:pa:ss@h/',
  'parlune://us@er@h/',
  'parlune://:@h/',
  'parlune://a b@h',
  'parlune://@h',
  'parlune://@',
  'parlune://u@',
  'parlune://h:',
  'parlune://h:0080/',
  'parlune://h:65535',
  'parlune://h:65536',
  'parlune://h:8x',
  'parlune://:80/',
  'parlune://h:00000000000000000000080',
  'parlune://H.Example.COM/',
  'parlune://h^/',
  'parlune://h|/',
  'parlune://h<x>/',
  'parlune://h\\x/',
  'parlune://ä.example/ü',
  'parlune://[::1]/',
  'parlune://[0:0:0:0:0:0:0:1]:8/',
  'parlune://[1:0:0:2:0:0:0:3]/',
  'parlune://[::ffff:192.168.0.1]/',
  'parlune://[1:2:3:4:5:6:7:8]/',
  'parlune://[1::2::3]/',
  'parlune://[::1.2.3]/',
  'parlune://[::01.2.3.4]/',
  'parlune://[::1',
  'parlune://a[b]/',
  'parlune://[]/',
  // paths, queries and fragments
  'parlune://h/a?b?c#d#e',
  'parlune://h?#',
  'parlune://h#',
  'parlune://h/"<>`{}|^',
  'parlune://h?"<>`{}\'#"<>`{}\'',
  'parlune:?q',
  'parlune:#f',
  'parlune://h/€/😀?€#€',
  // other schemes and non-URLs
  'https://example.com/x',
  'HTTP://EXAMPLE.com',
  'file:///etc/passwd',
  'mailto:a@b.c',
  'javascript:alert(1)',
  'tarnwick://join/x',
  '--minimized',
  '-parlune://h',
  '/home/user/file',
  'join/ABCD',
  '//h/x',
];

// Raw byte inputs: invalid UTF-8 the command line may carry.
const hexInputs = [
  '7061726c756e653a2f2f682f61ff62', // parlune://h/a\xffb
  '7061726c756e653a2f2f682f61e282', // a cut three-byte sequence at the end
  '7061726c756e653aeda080', // an encoded surrogate
  '7061726c756e653ac080', // an overlong form
];

// Node 20's URL drops the empty last segment that ".." leaves when it climbs above the root
// (the URL Standard's path state appends it, and the web platform tests expect "x:/a/.." to give
// "x:/"). These rows carry the standard's result, with Node's beside it.
const standardWhereNodeDiffers = {
  'parlune://h/..': 'parlune://h/',
  'parlune://h/a/../..': 'parlune://h/',
  'parlune:/..': 'parlune:/',
};

const expected = (text) => {
  const standard = standardWhereNodeDiffers[text];
  if (standard !== undefined) return { href: standard, scheme: 'parlune', node: new URL(text).href };
  try {
    const url = new URL(text);
    return { href: url.href, scheme: url.protocol.slice(0, -1) };
  } catch {
    return { href: null, scheme: null };
  }
};

const rows = [
  ...inputs.map((input) => ({ input, ...expected(input) })),
  ...hexInputs.map((hex) => ({ hex, ...expected(new TextDecoder().decode(Buffer.from(hex, 'hex'))) })),
];
process.stdout.write(`${JSON.stringify(rows, null, 1)}\n`);
