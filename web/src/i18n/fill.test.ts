import { describe, expect, it } from 'vitest';
import { en } from './en';
import { fill } from './fill';
import { tr } from './tr';

describe('fill', () => {
  it('replaces only the first occurrence of a placeholder', () => {
    expect(fill('{n} and {n}', { n: 'Ada' })).toBe('Ada and {n}');
  });

  it.each(['{m}', '{n}', '$&', '$1', "$'", '$`', '$$', 'a$<x>b'])('inserts %j as it stands', (value) => {
    expect(fill(en.inviteSent, { n: value })).toBe(`Invite sent to ${value}.`);
    expect(fill(tr.dmSharing, { n: value })).toBe(`${value} ekranını paylaşıyor.`);
  });

  it('never searches an inserted value for further placeholders', () => {
    expect(fill(en.dmFrom, { n: '{m}', m: 'hi' })).toBe('{m}: hi');
    expect(fill(en.dmFrom, { m: '{n}', n: 'Ada' })).toBe('Ada: {n}');
    expect(fill('{m} then {n}', { n: 'x{m}', m: 'y{n}' })).toBe('y{n} then x{m}');
  });

  it('turns values into text and unknown values into the empty text', () => {
    expect(fill(en.allPeers, { n: 1 })).toBe('Others (1)');
    expect(fill(tr.welcomeBack, { n: undefined })).toBe('Hoş geldin, ');
    expect(fill(en.codeSent, { e: null })).toBe('We sent a code to . Check your inbox and spam folder.');
  });

  it('leaves a text alone when its placeholder is not given or not present', () => {
    expect(fill(en.persistentUntil, {})).toBe('Persistent until {d}');
    expect(fill(en.join, { n: 'Ada' })).toBe('Join');
  });
});
