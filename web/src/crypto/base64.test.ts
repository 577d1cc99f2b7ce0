import { describe, expect, it } from 'vitest';
import { fromBase64, toBase64 } from './base64';

describe('base64', () => {
  it('round-trips every byte value and long inputs', () => {
    const all = Uint8Array.from({ length: 256 }, (_, i) => i);
    expect(fromBase64(toBase64(all))).toEqual(all);
    const long = new Uint8Array(200_000).fill(7);
    expect(fromBase64(toBase64(long))).toEqual(long);
    expect(toBase64(new Uint8Array([251, 255]))).toBe('+/8=');
  });

  it.each([['no fill', 'QQ'], ['URL-safe letters', '-_8='], ['a blank', 'QU E='], ['fill inside', 'Q=Q=']])(
    'refuses %s',
    (_name, text) => expect(() => fromBase64(text)).toThrow(SyntaxError),
  );
});
