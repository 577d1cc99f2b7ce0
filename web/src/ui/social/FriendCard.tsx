import type { UserCard } from '../../social/friendLists';
import { Face } from './Face';

export interface FriendCardProps {
  c: UserCard;
}

/** A person in the request lists and the search result: avatar, name and handle. */
export function FriendCard({ c }: FriendCardProps) {
  return (
    <div className="fr-card">
      <span className="av">
        <Face entry={c} />
      </span>
      <div className="fr-text">
        <b>{c.displayName}</b>
        {c.handle ? <small>@{c.handle}</small> : null}
      </div>
    </div>
  );
}
