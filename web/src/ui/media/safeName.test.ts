import { describe, expect, it } from 'vitest';
import { safeFileName, suffixedName } from './safeName';

describe('saved file names', () => {
  it.each([
    ['a:b?.png', 'a_b_.png'],
    ['x\\y/z*"<>|.txt', 'x_y_z_____.txt'],
    ['', 'file'],
    ['..', 'file'],
    ['.', 'file'],
    ['. . ', 'file'],
    ['notes.txt. . ', 'notes.txt'],
    ['.env', '.env'],
    ['tab\there\u0000\u001f\u007f.txt', 'tab_here___.txt'],
    ['invoice\u202egnp.exe', 'invoice_gnp.exe'],
    ['a\u2066b\u2069.txt', 'a_b_.txt'],
    ['CON', '_CON'],
    ['con.txt', '_con.txt'],
    ['Lpt9.tar.gz', '_Lpt9.tar.gz'],
    ['nul.', '_nul'],
    ['COM0.txt', 'COM0.txt'],
    ['CON .txt', '_CON .txt'],
    ['conout$', '_conout$'],
    ['lpt\u00b9.log', '_lpt\u00b9.log'],
    ['invoice\u200ftxt.exe', 'invoice_txt.exe'],
    ['zero\u200bwidth\u2060\ufeff.txt', 'zero_width__.txt'],
    ['line\u2028para\u2029.txt', 'line_para_.txt'],
    ['c1\u0085\u009f.txt', 'c1__.txt'],
    ['\u0645\u06cc\u200c\u0631\u0648\u0645.txt', '\u0645\u06cc\u200c\u0631\u0648\u0645.txt'],
    ['family \u{1f468}\u200d\u{1f469}.png', 'family \u{1f468}\u200d\u{1f469}.png'],
    ['console.txt', 'console.txt'],
  ])('%j is saved as %j', (name, safe) => {
    expect(safeFileName(name)).toBe(safe);
  });

  it('cuts long names to 120 code points without splitting a pair', () => {
    expect(safeFileName(`${'n'.repeat(200)}.txt`)).toBe('n'.repeat(120));
    const emoji = safeFileName('😀'.repeat(130));
    expect([...emoji].length).toBe(120);
    expect(emoji).toBe('😀'.repeat(120));
    expect([...safeFileName(`con.${'x'.repeat(200)}`)].length).toBe(120);
  });

  it.each([
    ['a_b_.png', 'a_b_-kf12ot8q.png'],
    ['.env', '.env-kf12ot8q'],
    ['archive.tar.gz', 'archive.tar-kf12ot8q.gz'],
    ['README', 'README-kf12ot8q'],
  ])('a taken %j becomes %j', (name, next) => {
    expect(suffixedName(name, 1_600_000_000_010)).toBe(next);
  });
});
