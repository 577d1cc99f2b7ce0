import { describe, expect, it } from 'vitest';
import { objectUrlType, storedTime } from './chatLimits';

describe('what a received file and a stored line may bring', () => {
  it.each([
    ['image/png', 'image/png'],
    [' IMAGE/JPEG ', 'image/jpeg'],
    ['audio/mpeg', 'audio/mpeg'],
    ['video/webm', 'video/webm'],
    ['image/svg+xml', 'application/octet-stream'],
    ['text/html', 'application/octet-stream'],
    ['application/xhtml+xml', 'application/octet-stream'],
    ['text/xml', 'application/octet-stream'],
    ['text/plain', 'application/octet-stream'],
    ['image/png; charset=utf-8', 'application/octet-stream'],
    ['', 'application/octet-stream'],
  ])('an object URL of a file typed "%s" is typed %s', (mime, type) => {
    expect(objectUrlType(mime)).toBe(type);
  });

  const NOW = Date.UTC(2026, 11, 16);
  const DAY = 86_400_000;
  it.each([
    [NOW - 30 * DAY, NOW - 30 * DAY],
    [NOW + DAY, NOW + DAY],
    [NOW + DAY + 1, NOW],
    [-1, NOW],
    [1e308, NOW],
    [Number.NaN, NOW],
  ])('a stored line at %d shows at %d', (ts, shown) => {
    expect(storedTime(ts, NOW)).toBe(shown);
  });
});
