import type { UserCard } from '../../social/friendLists';
import { FriendCard } from './FriendCard';
import './social.css';
import { useText } from '../common/textContext';

export interface AddFriendFormProps {
  search: string;
  onSearchText: (text: string) => void;
  found: UserCard | null;
  busy: boolean;
  error: string | null;
  /** The signed-in user has no handle yet, so nobody can find them. */
  needsHandle: boolean;
  onSearch: () => void;
  onRequest: () => void;
  onProfile: () => void;
}

/** Finding someone by handle or e-mail and asking them; the rail's errors show here alone. */
export function AddFriendForm({ search, onSearchText, found, busy, error, needsHandle, onSearch, onRequest, onProfile }: AddFriendFormProps) {
  const t = useText();
  return (
    <form
      className="rail-add"
      onSubmit={(e) => {
        e.preventDefault();
        if (!busy && search.trim()) onSearch();
      }}
    >
      <div className="handle-row">
        <input value={search} maxLength={120} placeholder={t.findPlaceholder} autoFocus onChange={(e) => onSearchText(e.target.value)} />
        <button type="submit" className="btn sm" disabled={busy || !search.trim()}>
          {t.search}
        </button>
      </div>
      {needsHandle && (
        <small>
          {t.handleNeeded}{' '}
          <button type="button" className="link" onClick={onProfile}>
            {t.profile}
          </button>
        </small>
      )}
      {found && (
        <div className="fr-row">
          <FriendCard c={found} />
          <button type="button" className="btn sm on" disabled={busy} onClick={onRequest}>
            {t.sendRequest}
          </button>
        </div>
      )}
      {error && <div className="error">{error}</div>}
    </form>
  );
}
