import { describe, expect, it } from 'vitest';
import { hasShellBridge, isDesktop, SHELL_BRIDGE_GLOBAL } from './isDesktop';

describe('isDesktop', () => {
  it.each([
    ['no window', undefined, false],
    ['a plain browser window', {}, false],
    ['a bridge object', { [SHELL_BRIDGE_GLOBAL]: { invoke() {} } }, true],
    ['a bridge slot left null', { [SHELL_BRIDGE_GLOBAL]: null }, false],
    ['a bridge slot holding text', { [SHELL_BRIDGE_GLOBAL]: 'yes' }, false],
  ])('%s: %s', (_name, win, expected) => {
    expect(hasShellBridge(win)).toBe(expected);
  });

  it('is false in a page without the shell', () => {
    expect(isDesktop).toBe(false);
  });
});
