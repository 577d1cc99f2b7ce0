import { describe, expect, it } from 'vitest';
import { keyName } from './keyName';

describe('keyName', () => {
  it.each([
    ['KeyQ', 'Q'],
    ['KeyA', 'A'],
    ['Digit0', '0'],
    ['Digit7', '7'],
    ['F8', 'F8'],
    ['F13', 'F13'],
    ['F24', 'F24'],
    ['Space', 'Space'],
    ['Numpad5', 'Numpad5'],
    ['Backslash', 'Backslash'],
    ['ShiftRight', 'Shift'],
    ['ControlLeft', 'Control'],
    ['AltRight', 'Alt'],
  ])('%s is named %s', (code, name) => expect(keyName(code)).toBe(name));

  it.each(['ArrowUp', 'Escape', 'Enter', 'Backspace', 'MetaLeft', 'NumpadAdd', 'NumpadEnter', 'F', 'F123', 'Key', '', null, undefined])(
    '%s has no name',
    (code) => expect(keyName(code)).toBeNull(),
  );
});
