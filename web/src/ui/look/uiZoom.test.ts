import { describe, expect, it } from 'vitest';
import { uiZoom } from './uiZoom';

describe('the interface zoom', () => {
  it.each([
    // inner width, inner height, screen width, zoom
    [150, 900, 1920, null],
    [900, 199, 1920, null],
    [900, 600, 1920, '0.700'],
    [1280, 860, 1920, '1.000'],
    [1280, 820, 1920, '0.953'],
    [1920, 1080, 1920, '1.000'],
    [3840, 2100, 3840, '1.800'],
    [2560, 1400, 2560, '1.333'],
    [2560, 1400, 0, '1.000'],
    [1600, 1000, 1280, '1.000'],
  ])('%i×%i on a %i-wide screen: %s', (innerWidth, innerHeight, screenWidth, zoom) => {
    expect(uiZoom({ innerWidth, innerHeight, screenWidth })).toBe(zoom);
  });
});
