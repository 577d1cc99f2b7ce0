import { describe, expect, it } from 'vitest';
import { CODE_ALPHABET, formatCodeInput, formatInviteCode, newSecret, parseInviteCode } from './inviteCode';

describe('newSecret', () => {
  it('draws 8 characters of the alphabet only, and varies', () => {
    const drawn = Array.from({ length: 200 }, () => newSecret());
    for (const s of drawn) expect(s).toMatch(/^[ABCDEFGHJKLMNPQRSTUVWXYZ23456789]{8}$/);
    expect(new Set(drawn).size).toBeGreaterThan(190);
  });

  it('maps each byte to the alphabet by b mod 32', () => {
    const bytes = [0, 31, 32, 63, 200, 255, 8, 24];
    expect(newSecret(() => new Uint8Array(bytes))).toBe('A9A9J9J2');
    expect(CODE_ALPHABET).toHaveLength(32);
  });
});

describe('parseInviteCode', () => {
  it.each([
    ['ABCDEF-GHJKLMNP', { room: 'ABCDEF', secret: 'GHJKLMNP' }],
    ['abcdef-ghjklmnp', { room: 'ABCDEF', secret: 'GHJKLMNP' }],
    ['  (ab cd-ef gh.jk:lm np)  ', { room: 'ABCDEF', secret: 'GHJKLMNP' }],
    ['A-B-C-D-E-F-G-H-J-K-L-M-N-P', { room: 'ABCDEF', secret: 'GHJKLMNP' }],
    ['IO01IO-01IO01IO', { room: 'IO01IO', secret: '01IO01IO' }],
    // Full case mapping: ß upper-cases to SS; letters outside A-Z are dropped.
    ['ABCDEß-GHJKLMN', { room: 'ABCDES', secret: 'SGHJKLMN' }],
    ['ÄBCDEFG-HJKLMNPQ', { room: 'BCDEFG', secret: 'HJKLMNPQ' }],
  ])('%s reads as an invite', (text, invite) => {
    expect(parseInviteCode(text)).toEqual(invite);
  });

  it.each(['', 'ABCDEF-GHJKLMN', 'ABCDEF-GHJKLMNPQ', '---', 'ABCDEF GHJKLMNP X'])('%j is refused', (text) => {
    expect(parseInviteCode(text)).toBeNull();
  });

  it('refuses values that are not text', () => {
    expect(parseInviteCode(42 as unknown as string)).toBeNull();
    expect(parseInviteCode(null as unknown as string)).toBeNull();
  });

  it('prints with the hyphen after the sixth character however the input was spaced', () => {
    const invite = parseInviteCode('a b c d e f g h j k l m n p');
    expect(invite && formatInviteCode(invite)).toBe('ABCDEF-GHJKLMNP');
  });
});

describe('formatCodeInput', () => {
  it.each([
    ['', ''],
    ['abc', 'ABC'],
    ['abcdef', 'ABCDEF'],
    ['abcdefg', 'ABCDEF-G'],
    ['ABCDEF-', 'ABCDEF'],
    ['abc def ghj klm npq rst', 'ABCDEF-GHJKLMNP'],
    ['ABCDEF-GHJKLMNP', 'ABCDEF-GHJKLMNP'],
  ])('%j shows %j', (typed, shown) => {
    expect(formatCodeInput(typed)).toBe(shown);
  });
});
