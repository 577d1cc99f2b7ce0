const OWN_NAMES = new Set([
  'Space', 'CapsLock', 'Backquote', 'Tab', 'Insert', 'Delete', 'Home', 'End', 'PageUp', 'PageDown',
  'Minus', 'Equal', 'BracketLeft', 'BracketRight', 'Semicolon', 'Quote', 'Comma', 'Period', 'Slash', 'Backslash',
]);
const SIDED: Record<string, string> = {
  ShiftLeft: 'Shift', ShiftRight: 'Shift',
  ControlLeft: 'Control', ControlRight: 'Control',
  AltLeft: 'Alt', AltRight: 'Alt',
};

/**
 * The printable name of a keyboard event code, or null for keys that cannot be a push-to-talk key
 * (arrows, Escape, Enter, Backspace, the Meta keys, most of the numeric keypad).
 */
export function keyName(code: string | null | undefined): string | null {
  if (!code) return null;
  if (code.startsWith('Key') || code.startsWith('Digit')) return code.slice(code.startsWith('Key') ? 3 : 5) || null;
  if (/^F\d{1,2}$/.test(code) || /^Numpad\d$/.test(code) || OWN_NAMES.has(code)) return code;
  return SIDED[code] ?? null;
}
