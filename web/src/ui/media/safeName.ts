// Names a received file may be saved under, on every system the program runs on.

export const SAVED_NAME_MAX = 120;

// Characters no file system takes, control characters, the bidirectional controls and marks that
// would make a name read otherwise than it is, and the invisible ones that make two names look
// alike. The shell refuses all of them; ZWJ and ZWNJ stay, scripts and emoji need them.
// eslint-disable-next-line no-control-regex
const UNSAFE = /[\\/:*?"<>|\u0000-\u001f\u007f-\u009f\u061c\u180e\u200b\u200e\u200f\u2028-\u202e\u2060-\u2069\ufeff\ufff9-\ufffb]/g;
// Device names Windows reserves whatever the extension, and blanks before it.
const RESERVED = /^(con|prn|aux|nul|conin\$|conout\$|com[1-9\u00b9\u00b2\u00b3]|lpt[1-9\u00b9\u00b2\u00b3]) *(\..*)?$/i;

const firstCodePoints = (text: string, n: number) => [...text].slice(0, n).join('');
const withoutTrailingDotsAndSpaces = (text: string) => text.replace(/[. ]+$/, '');

/** The name with unsafe characters as "_", at most 120 characters, never empty, dots only or a device. */
export function safeFileName(name: string): string {
  const safe = withoutTrailingDotsAndSpaces(firstCodePoints(name.replace(UNSAFE, '_'), SAVED_NAME_MAX));
  if (safe === '') return 'file';
  return RESERVED.test(safe) ? withoutTrailingDotsAndSpaces(firstCodePoints(`_${safe}`, SAVED_NAME_MAX)) : safe;
}

/** A second name for one that is taken: "-" and the time in base 36 before the extension. */
export function suffixedName(name: string, now: number): string {
  const dot = name.lastIndexOf('.');
  const stamp = `-${now.toString(36)}`;
  return dot > 0 ? `${name.slice(0, dot)}${stamp}${name.slice(dot)}` : `${name}${stamp}`;
}
