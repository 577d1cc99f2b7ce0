import { afterEach, describe, expect, it } from 'vitest';
import { hasChoices, menuHeight, menuPosition } from './menuPosition';
import type { MenuItem } from './types';
import { interfaceZoom, parseZoom } from './zoom';

const item = (label: string): MenuItem => ({ label, onClick: () => {} });
const sep: MenuItem = { label: '', sep: true };
const three = [item('a'), sep, item('b')];
const window1280x800 = { width: 1280, height: 800 };

describe('menu position', () => {
  it('estimates 34 px per item, separators included, plus padding and a title', () => {
    expect(menuHeight(three, 'Ada')).toBe(140);
    expect(menuHeight(three)).toBe(114);
    expect(menuHeight(three, '')).toBe(114);
  });

  // Three items (114 px) without a title; positions are in the zoomed frame's pixels.
  it.each([
    ['inside the window, zoom 1', 100, 50, 1, { left: 100, top: 50 }],
    ['at the right edge, zoom 1', 1270, 50, 1, { left: 1280 - 200 - 8, top: 50 }],
    ['at the bottom edge, zoom 1', 100, 790, 1, { left: 100, top: 800 - 114 - 8 }],
    ['inside the window, zoom 1.5', 300, 150, 1.5, { left: 200, top: 100 }],
    ['at the bottom-right corner, zoom 1.5', 1279, 799, 1.5, { left: (1280 - 300 - 8) / 1.5, top: (800 - 171 - 8) / 1.5 }],
  ])('%s', (_, x, y, zoom, expected) => {
    const got = menuPosition({ x, y, items: three }, zoom, window1280x800);
    expect(got.left).toBeCloseTo(expected.left, 6);
    expect(got.top).toBeCloseTo(expected.top, 6);
  });

  it('leaves a negative position as it comes out', () => {
    expect(menuPosition({ x: 100, y: 100, items: three }, 1, { width: 150, height: 60 })).toEqual({ left: -58, top: -62 });
  });

  it('opens only a list with something to choose', () => {
    expect([[], [sep], [sep, sep], [sep, item('a')]].map(hasChoices)).toEqual([false, false, false, true]);
  });
});

describe('interface zoom', () => {
  afterEach(() => document.documentElement.style.removeProperty('--ui-zoom'));

  it.each([
    [undefined, 1],
    ['', 1],
    ['  ', 1],
    ['0', 1],
    ['-1.5', 1],
    ['abc', 1],
    ['1.5px', 1],
    ['Infinity', 1],
    ['1.5', 1.5],
    [' 0.953 ', 0.953],
  ])('%j counts as %d', (text, zoom) => {
    expect(parseZoom(text)).toBe(zoom);
  });

  it('is read from the document element', () => {
    expect(interfaceZoom()).toBe(1);
    document.documentElement.style.setProperty('--ui-zoom', '1.25');
    expect(interfaceZoom()).toBe(1.25);
  });
});
