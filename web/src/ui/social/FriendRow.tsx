import type { KeyboardEvent, MouseEvent } from 'react';
import type { Friend } from '../../social/friendLists';
import { Icon } from '../look/Icon';
import { Face } from './Face';
import { statusLine } from './friendText';
import { NAME_SHOWN, shortText } from '../common/peerText';
import './social.css';
import { buttonKeys } from '../common/buttonKeys';
import { useText } from '../common/textContext';

export interface FriendRowProps {
  f: Friend;
  onInvite: ((friend: Friend) => void) | null;
  onRemove: (friend: Friend) => void;
  onMenu: (event: MouseEvent, friend: Friend) => void;
  onOpen: (friend: Friend) => void;
  unread: number;
}

const keepInside = (e: MouseEvent | KeyboardEvent) => e.stopPropagation();

/** One friend in the rail: opens the conversation, and has its own context menu. */
export function FriendRow({ f, onInvite, onRemove, onMenu, onOpen, unread }: FriendRowProps) {
  const t = useText();
  const className = `friend${f.online ? ' online' : ''}${unread !== 0 ? ' unread' : ''}`;
  return (
    <li
      className={className}
      role="button"
      tabIndex={0}
      title={t.dmMenu}
      onClick={() => onOpen(f)}
      onKeyDown={buttonKeys(() => onOpen(f))}
      onContextMenu={(e) => {
        // Neither the webview's own menu nor the section's.
        e.preventDefault();
        e.stopPropagation();
        onMenu(e, f);
      }}
    >
      <span className="av m-ini">
        <Face entry={f} />
        <span className="presence" />
      </span>
      <span className="fr-text">
        <bdi className="m-name">{shortText(f.displayName, NAME_SHOWN)}</bdi>
        <span>{statusLine(t, f)}</span>
      </span>
      {unread > 0 && <span className="fr-unread">{unread}</span>}
      <span className="fr-actions" onClick={keepInside} onKeyDown={keepInside}>
        {onInvite && f.online && (
          <button type="button" className="icon-only" title={t.inviteToRoom} aria-label={t.inviteToRoom} onClick={() => onInvite(f)}>
            <Icon name="invite" />
          </button>
        )}
        <button type="button" className="icon-only" title={t.removeFriend} aria-label={t.removeFriend} onClick={() => onRemove(f)}>
          ×
        </button>
      </span>
    </li>
  );
}
