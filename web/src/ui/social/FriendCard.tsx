import type { UserCard } from '../../social/friendLists';
import { Face } from './Face';
import { NAME_SHOWN, shortText, shownIdentifier } from '../common/peerText';
import './social.css';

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
        <b>
          <bdi>{shortText(c.displayName, NAME_SHOWN)}</bdi>
        </b>
        {c.handle ? <small>@{shownIdentifier(c.handle, NAME_SHOWN)}</small> : null}
      </div>
    </div>
  );
}
