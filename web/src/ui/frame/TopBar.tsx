import { useRef, type ReactElement } from 'react';
import type { Lang } from '../../i18n';
import type { AccountMode } from '../account/AccountDialog';
import type { MenuItem, MenuSource } from '../common';
import { windowRect } from '../common';
import { Icon } from '../look/Icon';
import type { View } from '../app/viewRules';
import './frame.css';
import { chipInitials, roomStatusLook } from './frameRules';
import { NAME_SHOWN, shortText } from '../common/peerText';
import { useText } from '../common/textContext';

export interface DmTab {
  id: string;
  name: string;
  unread: number;
}

export interface TopBarProps {
  lang: Lang;
  setLang: (lang: Lang) => void;
  title: string;
  status: string;
  name: string;
  signedIn: boolean;
  avatar: string | null;
  onSettings: () => void;
  pending: number | null;
  onBell: () => void;
  onAccount: (mode: AccountMode) => void;
  onSignOut: () => void;
  onMenu: (anchor: MenuSource, items: readonly MenuItem[], title?: string) => void;
  /** The items of the menu open now, if any: the user chip shows itself open while they are its own. */
  openMenuItems?: readonly MenuItem[] | null;
  view: View;
  inRoom: boolean;
  dmTabs: readonly DmTab[];
  dmWith: string | null;
  onOpenDm: (friendId: string) => void;
  onCloseDm: (friendId: string) => void;
  onView: (view: View) => void;
  onFriends: () => void;
  onProfile: () => void;
}

/** The bar across the top: navigation between lobby, room and conversations, and the account controls. */
export function TopBar(props: TopBarProps) {
  const { lang, setLang, title, status, view, inRoom, dmTabs, dmWith, onView, onOpenDm, onCloseDm } = props;
  const t = useText();
  const look = roomStatusLook(status);
  const statusText = t[look.text];
  const statusDot = <i className={look.dot} />;

  return (
    <header className="topbar">
      <span className="brand-spacer" />
      <nav className="topnav" aria-label="Main">
        <button type="button" className={view === 'home' ? 'on' : undefined} onClick={() => onView('home')}>
          {t.lobby}
        </button>
        {inRoom && (
          <button type="button" className={view === 'room' ? 'on' : undefined} title={statusText} onClick={() => onView('room')}>
            {statusDot}
            {title || t.gameRoom}
          </button>
        )}
        {dmTabs.map((tab) => (
          <div key={tab.id} className={dmWith === tab.id ? 'tab on' : 'tab'} title={tab.name}>
            <button type="button" className="tab-main" onClick={() => onOpenDm(tab.id)}>
              <Icon name="chat" />
              <bdi className="tab-name">{shortText(tab.name, NAME_SHOWN)}</bdi>
              {tab.unread > 0 && <span className="tab-unread">{tab.unread}</span>}
            </button>
            <button type="button" className="tab-x" title={t.dmClose} aria-label={t.dmClose} onClick={() => onCloseDm(tab.id)}>
              <Icon name="close" />
            </button>
          </div>
        ))}
      </nav>
      <nav className="topnav side" aria-label="Account">
        <button type="button" onClick={() => props.onFriends()}>
          {t.friends}
        </button>
        <button type="button" onClick={() => props.onProfile()}>
          {t.profile}
        </button>
      </nav>
      <div className="topbar-right">
        <div className="lang">
          <button type="button" className={lang === 'tr' ? 'on' : undefined} onClick={() => setLang('tr')}>
            TR
          </button>
          <button type="button" className={lang === 'en' ? 'on' : undefined} onClick={() => setLang('en')}>
            EN
          </button>
        </div>
        {props.pending !== null && (
          <button type="button" className={props.pending > 0 ? 'bell on' : 'bell'} title={t.requests} onClick={() => props.onBell()}>
            <Icon name="requests" />
            {props.pending > 0 && <b className="count">{props.pending}</b>}
          </button>
        )}
        <span className="topbar-sep" />
        <div className="chip-anchor">
          <UserChip {...props} statusText={statusText} statusDot={statusDot} />
        </div>
        <button type="button" className="icon-only" title={t.settings} onClick={() => props.onSettings()}>
          <Icon name="settings" />
        </button>
      </div>
    </header>
  );
}

function UserChip({
  name, signedIn, avatar, onMenu, onAccount, onSettings, onSignOut, openMenuItems, statusText, statusDot,
}: TopBarProps & { statusText: string; statusDot: ReactElement }) {
  const t = useText();
  const shown = name.trim();
  // The menu this chip opened last: while it is the open one, the chip is open.
  const opened = useRef<readonly MenuItem[] | null>(null);
  const open = !!openMenuItems && openMenuItems === opened.current;
  const items: MenuItem[] = signedIn
    ? [
        { label: t.editProfile, onClick: () => onAccount('profile') },
        { label: t.settings, onClick: onSettings },
        { label: '', sep: true },
        { label: t.signOut, danger: true, onClick: onSignOut },
      ]
    : [
        { label: t.signIn, onClick: () => onAccount('login') },
        { label: t.signUp, onClick: () => onAccount('register') },
        { label: t.settings, onClick: onSettings },
        { label: '', sep: true },
        { label: t.leaveGuest, onClick: onSignOut },
      ];
  return (
    <button
      type="button"
      className={open ? 'user-chip open' : 'user-chip'}
      title={statusText}
      onClick={(e) => {
        opened.current = items;
        onMenu(windowRect(e.currentTarget), items);
      }}
    >
      {statusDot}
      <span className={signedIn ? 'chip-av' : 'chip-av guest'}>{avatar ? <img src={avatar} alt="" /> : chipInitials(name)}</span>
      <span className="chip-name">
        <span className="chip-nm">{shown || t.guest}</span>
        {!signedIn && <small className="chip-guest">{t.guest}</small>}
      </span>
      <Icon name="caret" className="chip-caret" />
    </button>
  );
}
