import { describe, expect, it } from 'vitest';
import { nudgeInto } from './keepInside';

const window1920x1080 = { left: 0, top: 0, right: 1920, bottom: 1080 };
const box = (left: number, top: number, width: number, height: number) => ({ left, top, right: left + width, bottom: top + height });

describe('keeping a drawn box inside its bounds', () => {
  it.each([
    ['inside stays', box(100, 100, 200, 150), 0, 0],
    // A friend menu near the bottom drawn taller than its estimate: it ended at 1088.
    ['past the bottom moves up to 8 px inside', box(1500, 900, 200, 188), 0, 1080 - 8 - 1088],
    ['past the right moves left to 8 px inside', box(1800, 100, 200, 100), 1920 - 8 - 2000, 0],
    ['past both moves on both axes', box(1800, 1000, 200, 100), -88, -28],
    ['at the left edge stays', box(0, 0, 200, 100), 0, 0],
    ['out on the left comes back to the edge', box(-30, -5, 200, 100), 30, 5],
    ['taller than the window keeps its top inside', box(10, 200, 200, 1400), 0, -200],
  ])('%s', (_, drawn, dx, dy) => {
    expect(nudgeInto(drawn, window1920x1080, 8)).toEqual({ dx, dy });
  });

  it('keeps a panel inside a content area that does not start at the window edge', () => {
    // The effects panel at 1280 × 820: 520 px wide from its button at 680, the area ends at 1059.
    const area = { left: 248, top: 53, right: 1059, bottom: 820 };
    expect(nudgeInto(box(680, 608, 496, 129), area, 8)).toEqual({ dx: 1059 - 8 - 1176, dy: 0 });
  });
});
