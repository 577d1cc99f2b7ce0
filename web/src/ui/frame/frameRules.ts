import type { TextKey } from '../../i18n';

// Names are cut by code points: a name that starts with an emoji keeps it whole.
const firstChars = (text: string, count: number) => Array.from(text).slice(0, count).join('');

/** The user chip's initials: the first letters of the first two words, or the first two letters of one word. */
export function chipInitials(name: string): string {
  const words = name.split(/\s+/).filter((w) => w !== '');
  if (words.length === 0) return '?';
  if (words.length === 1) return firstChars(words[0]!, 2).toUpperCase();
  return (firstChars(words[0]!, 1) + firstChars(words[1]!, 1)).toUpperCase();
}

/** A sidebar member's initials: the first two characters of the name, words or not. */
export const memberInitials = (name: string): string => firstChars(name.trim(), 2).toUpperCase();

export interface RoomStatusLook {
  text: TextKey;
  /** The classes of the status dot. */
  dot: string;
}

/** The status text and dot of the open room, from the room controller's status. */
export function roomStatusLook(status: string): RoomStatusLook {
  switch (status) {
    case 'connected':
      return { text: 'inRoom', dot: 'status-dot' };
    case 'connecting':
      return { text: 'connecting', dot: 'status-dot warn' };
    case 'reconnecting':
      return { text: 'reconnecting', dot: 'status-dot warn' };
    case 'idle':
      return { text: 'readyToJoin', dot: 'status-dot off' };
    default:
      return { text: 'readyToJoin', dot: 'status-dot warn' };
  }
}
