import { describe, expect, it } from 'vitest';
import { fromBase64, toBase64 } from './base64';

describe('base64', () => {
  it('round-trips every byte value and long inputs', () => {
    const all = Uint8Array.from({ length: 256 }, (_, i) => i);
    expect(fromBase64(toBase64(all))).toEqual(all);
    // Longer than one call's argument list may be.
    const long = Uint8Array.from({ length: 300_000 }, (_, i) => i % 251);
    expect(Buffer.from(fromBase64(toBase64(long))).equals(Buffer.from(long))).toBe(true);
    expect(toBase64(new Uint8Array([251, 255]))).toBe('+/8=');
  });

  it.each([['no fill', 'QQ'], ['URL-safe letters', '-_8='], ['a blank', 'QU E='], ['fill inside', 'Q=Q=']])(
    'refuses %s',
    (_name, text) => expect(() => fromBase64(text)).toThrow(SyntaxError),
  );
});
