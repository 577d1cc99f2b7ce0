import type { FriendRequest, RoomInvite } from '../../social/friendLists';
import { FriendCard } from './FriendCard';
import { shownIdentifier, withIsolated } from '../common/peerText';
import './social.css';
import { useText } from '../common/textContext';

export interface RequestsTabProps {
  invites: readonly RoomInvite[];
  incoming: readonly FriendRequest[];
  outgoing: readonly FriendRequest[];
  onJoin: (invite: RoomInvite) => void;
  onIgnore: (invite: RoomInvite) => void;
  onAccept: (fid: string) => void;
  onDecline: (fid: string) => void;
  onCancel: (fid: string) => void;
}

/** Room invitations first, then the requests to answer, then those still waiting for an answer. */
export function RequestsTab({ invites, incoming, outgoing, onJoin, onIgnore, onAccept, onDecline, onCancel }: RequestsTabProps) {
  const t = useText();
  if (invites.length + incoming.length + outgoing.length === 0) return <div className="side-empty">{t.noRequests}</div>;
  return (
    <div className="fr-list">
      {invites.map((invite) => (
        <div key={`i-${invite.id}`} className="fr-row invite">
          <FriendCard c={invite.from} />
          {invite.roomCode && <span className="fr-note">{withIsolated(t.invitedYou, 'r', shownIdentifier(invite.roomCode, 32))}</span>}
          <div className="acc-actions">
            <button type="button" className="btn sm on" onClick={() => onJoin(invite)}>
              {t.joinChannel}
            </button>
            <button type="button" className="btn sm" onClick={() => onIgnore(invite)}>
              {t.ignore}
            </button>
          </div>
        </div>
      ))}
      {incoming.map((request) => (
        <div key={`in-${request.fid}`} className="fr-row">
          <FriendCard c={request} />
          <div className="acc-actions">
            <button type="button" className="btn sm on" onClick={() => onAccept(request.fid)}>
              {t.accept}
            </button>
            <button type="button" className="btn sm" onClick={() => onDecline(request.fid)}>
              {t.decline}
            </button>
          </div>
        </div>
      ))}
      {outgoing.map((request) => (
        <div key={`out-${request.fid}`} className="fr-row dim">
          <FriendCard c={request} />
          <span className="fr-note">{t.waiting}</span>
          <div className="acc-actions">
            <button type="button" className="btn sm" onClick={() => onCancel(request.fid)}>
              {t.cancel}
            </button>
          </div>
        </div>
      ))}
    </div>
  );
}
