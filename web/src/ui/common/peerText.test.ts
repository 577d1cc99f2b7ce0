import { describe, expect, it } from 'vitest';
import { inSentence, shortText, shownIdentifier } from './peerText';

describe('text of peers and the service', () => {
  it.each([
    ['evil\u202Egnp.exe', 'evil[U+202E]gnp.exe'],
    ['c-\u202Eevil', 'c-[U+202E]evil'],
    ['a\u200Bb\u200Dc\uFEFF\u2066d\u2069', 'a[U+200B]b[U+200D]c[U+FEFF][U+2066]d[U+2069]'],
    ['notes.txt', 'notes.txt'],
  ])('shows the controls of the name %j as %j', (name, shown) => {
    expect(shownIdentifier(name)).toBe(shown);
  });

  it('cuts on whole characters and marks the cut', () => {
    expect(shortText('x'.repeat(64), 64)).toBe('x'.repeat(64));
    expect(shortText('x'.repeat(4_000), 64)).toBe(`${'x'.repeat(64)}…`);
    // Emoji are two code units each: the cut never splits one.
    expect(shortText('😀'.repeat(40), 64)).toBe('😀'.repeat(40));
    expect(shortText('😀'.repeat(70), 64)).toBe(`${'😀'.repeat(64)}…`);
    expect(shownIdentifier('\u202E'.repeat(200))).toBe(`${'[U+202E]'.repeat(15)}…`);
  });

  it('puts a name into a sentence without the controls that could turn the rest of it around', () => {
    expect(inSentence('\u2069\u202Eevil')).toBe('evil');
    expect(inSentence('y'.repeat(100))).toBe(`${'y'.repeat(64)}…`);
  });
});
