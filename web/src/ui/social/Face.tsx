import type { UserCard } from '../../social/friendLists';
import { initials } from './friendText';

/** Inside an avatar circle: the person's picture, else the initials of the name. */
export function Face({ entry }: { entry: UserCard }) {
  return entry.avatarUrl ? <img src={entry.avatarUrl} alt="" /> : <>{initials(entry.displayName)}</>;
}
