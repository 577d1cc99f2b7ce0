import { describe, expect, it } from 'vitest';
import { resolveInside } from './staticFiles.ts';

describe('resolveInside', () => {
  it.each([
    ['/index.html', '/srv/web/index.html'],
    ['/assets/a.js?x=1', '/srv/web/assets/a.js'],
    ['/room/ABC', '/srv/web/room/ABC'],
    ['/../etc/passwd', null],
    ['/%2e%2e/%2e%2e/etc/passwd', null],
    ['/assets/..%2f..%2fsecret', null],
    ['/%E0%A4%A', null],
    ['/a%00b', null],
  ])('%s -> %s', (url, expected) => {
    expect(resolveInside('/srv/web', url)).toBe(expected);
  });
});
