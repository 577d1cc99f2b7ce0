import { useCallback, useState } from 'react';
import type { Friend } from '../../social/friendLists';
import { Icon } from '../look/Icon';
import './room.css';
import { initials } from './roomValues';
import { useWindowClick } from './useWindowClick';
import { NAME_SHOWN, shortText, shownIdentifier, TITLE_SHOWN } from '../common/peerText';
import { useText } from '../common/textContext';

export interface InviteAnchorProps {
  /** Null while nobody is signed in: the button then copies the link. */
  friends: readonly Friend[] | null;
  onInviteFriend: (friend: Friend) => void;
  onCopyLink: () => void;
}

/** The head's invite button and its menu of online friends. */
export function InviteAnchor({ friends, onInviteFriend, onCopyLink }: InviteAnchorProps) {
  const t = useText();
  const [open, setOpen] = useState(false);
  const close = useCallback(() => setOpen(false), []);
  useWindowClick(open, close);
  const online = friends?.filter((f) => f.online) ?? [];

  return (
    <div className="invite-anchor" onClick={(e) => e.stopPropagation()}>
      <button type="button" className={open ? 'btn primary invite-btn open' : 'btn primary invite-btn'} onClick={() => (friends ? setOpen(!open) : onCopyLink())}>
        <Icon name="invite" />
        {t.inviteFriend}
        {friends && <Icon name="caret" className="caret-ic" />}
      </button>
      {open && friends && (
        <div className="menu invite-menu">
          <div className="menu-title">{t.onlineFriends}</div>
          {online.length === 0 && <div className="menu-note">{t.noOnlineFriends}</div>}
          {online.map((f) => (
            <button
              key={f.id}
              type="button"
              onClick={() => {
                setOpen(false);
                onInviteFriend(f);
              }}
            >
              <span className="av sm">{f.avatarUrl ? <img src={f.avatarUrl} alt="" /> : initials(f.displayName)}</span>
              <bdi>{shortText(f.displayName, NAME_SHOWN)}</bdi>
              {f.room && (
                <small>
                  <bdi>{f.room.title ? shortText(f.room.title, TITLE_SHOWN) : shownIdentifier(f.room.code)}</bdi>
                </small>
              )}
            </button>
          ))}
          <div className="menu-sep" />
          <button
            type="button"
            onClick={() => {
              setOpen(false);
              onCopyLink();
            }}
          >
            <Icon name="link" />
            {t.copyLinkInstead}
          </button>
        </div>
      )}
    </div>
  );
}
