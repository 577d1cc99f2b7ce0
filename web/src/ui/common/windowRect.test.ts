import { describe, expect, it } from 'vitest';
import { toWindowRect } from './windowRect';

describe('element rectangles in window pixels', () => {
  // The same box at 300,200 (100 × 40 of its own pixels) in a frame zoomed by 1.5, as each
  // engine reports it: current Chromium already in window pixels, the older one unzoomed.
  it.each([
    ['an engine that zooms rectangles', { left: 450, top: 300, width: 150, height: 60 }, true],
    ['an engine that does not', { left: 300, top: 200, width: 100, height: 40 }, false],
  ])('%s', (_, reported, engineZooms) => {
    expect(toWindowRect(reported, 1.5, engineZooms)).toEqual({ left: 450, top: 300, width: 150, height: 60, right: 600, bottom: 360 });
  });
});
