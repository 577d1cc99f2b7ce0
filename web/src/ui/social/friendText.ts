import { ApiError } from '../../api/apiError';
import { fill, type TextKey, type TextTable } from '../../i18n';
import type { Friend } from '../../social/friendLists';

/** What an avatar shows without a picture: the first two characters of the trimmed name, in capitals. */
export function initials(displayName: string): string {
  return Array.from(displayName.trim()).slice(0, 2).join('').toUpperCase();
}

/** The second line of a friend: the room the friend is in, else online or offline. */
export function statusLine(t: TextTable, friend: Pick<Friend, 'online' | 'room'>): string {
  if (friend.room) return fill(t.inRoomNamed, { r: friend.room.title || friend.room.code });
  return friend.online ? t.online : t.offline;
}

const ERROR_KEYS: ReadonlyMap<string, TextKey> = new Map([
  ['not_found', 'errUserNotFound'],
  ['self', 'errFriendSelf'],
  ['already_friends', 'errAlreadyFriends'],
  ['already_requested', 'errAlreadyRequested'],
  ['blocked', 'errFriendBlocked'],
  ['bad_target', 'errUserNotFound'],
]);

/** The text of a failed friend action; anything unknown reads as the service being out of reach. */
export function friendErrorKey(error: unknown): TextKey {
  return (error instanceof ApiError && ERROR_KEYS.get(error.code)) || 'errNetwork';
}

/** Online friends first, then by name in the webview's collation order. */
export function sortFriends(friends: readonly Friend[]): Friend[] {
  return [...friends].sort((a, b) => Number(b.online) - Number(a.online) || a.displayName.localeCompare(b.displayName));
}
