import { describe, expect, it } from 'vitest';
import { clampOffset, coverScale, dragOffset, initialOffset, shownSize, sourceSquare, wheelZoom, zoomAroundCentre } from './cropGeometry';

const tall = { width: 300, height: 900 };
const wide = { width: 1200, height: 480 };

describe('the crop geometry', () => {
  it('shows a tall picture 240 wide, centred, movable only up and down, its source square 300 pixels', () => {
    expect(coverScale(tall)).toBe(0.8);
    expect(shownSize(tall, 1)).toEqual({ width: 240, height: 720 });
    const start = initialOffset(tall);
    expect(start).toEqual({ x: 0, y: -240 });
    expect(sourceSquare(tall, 1, start)).toEqual({ sx: 0, sy: 300, side: 300 });
    const moved = dragOffset(tall, 1, { pointerX: 10, pointerY: 10, ...start }, 60, 70, 1);
    expect(moved).toEqual({ x: 0, y: -180 });
  });

  it.each([
    ['inside', { x: -100, y: -20 }, { x: -100, y: -20 }],
    ['past the left and top', { x: 30, y: 5 }, { x: 0, y: 0 }],
    ['past the right and bottom', { x: -2000, y: -900 }, { x: -960, y: -240 }],
  ])('clamps an offset %s so the picture covers the frame', (_, offset, expected) => {
    expect(clampOffset(wide, 2, offset)).toEqual(expected);
    expect(clampOffset(wide, 1, offset).y).toBe(0);
  });

  it('divides the drag by the interface zoom', () => {
    const start = { pointerX: 0, pointerY: 0, x: 0, y: -240 };
    expect(dragOffset(tall, 1, start, 0, 150, 1.5)).toEqual({ x: 0, y: -140 });
    expect(dragOffset(tall, 1, start, 0, -150, 0.75)).toEqual({ x: 0, y: -440 });
  });

  it('keeps the picture point under the centre when zooming, within 1 … 4', () => {
    const start = initialOffset(wide);
    const { zoom, offset } = zoomAroundCentre(wide, 1, start, 2);
    expect(zoom).toBe(2);
    const before = sourceSquare(wide, 1, start);
    const after = sourceSquare(wide, zoom, offset);
    expect(after.sx + after.side / 2).toBeCloseTo(before.sx + before.side / 2);
    expect(after.sy + after.side / 2).toBeCloseTo(before.sy + before.side / 2);
    expect(after.side).toBeCloseTo(before.side / 2);
    expect(zoomAroundCentre(wide, 3, offset, 9).zoom).toBe(4);
    const out = zoomAroundCentre(wide, 3, offset, 0.2);
    expect(out.zoom).toBe(1);
    expect(clampOffset(wide, 1, out.offset)).toEqual(out.offset);
  });

  it.each([
    [1, -3, 1.1],
    [2, 5, 1.8],
    [2, 0, 1.8],
    [1, 5, 1],
    [3.9, -1, 4],
  ])('a wheel step from zoom %d with delta %d gives %d', (zoom, delta, expected) => {
    expect(wheelZoom(zoom, delta)).toBeCloseTo(expected);
  });
});
