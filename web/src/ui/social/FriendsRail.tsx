import { useEffect, useRef, useState } from 'react';
import type { User } from '../../account/sessionRecord';
import type { Friend, RoomInvite, UserCard } from '../../social/friendLists';
import type { Friends } from '../../social/useFriendsService';
import type { MenuSource } from '../common';
import { Icon } from '../look/Icon';
import { AddFriendForm } from './AddFriendForm';
import { FriendCard } from './FriendCard';
import { FriendRow } from './FriendRow';
import { friendErrorKey, sortFriends } from './friendText';
import { RequestsTab } from './RequestsTab';
import './social.css';
import { useText } from '../common/textContext';

export type RailFocus = 'add' | 'requests';

export interface FriendsRailProps {
  user: User | null;
  fr: Friends | null;
  focus: RailFocus | null;
  onFocusDone: () => void;
  onInviteFriend: ((friend: Friend) => void) | null;
  onRemoveFriend: (friend: Friend) => void;
  onOpen: (friend: Friend) => void;
  unread: ReadonlyMap<string, number>;
  onFriendMenu: (anchor: MenuSource, friend: Friend) => void;
  onSectionMenu: (anchor: MenuSource, section: string) => void;
  onJoinInvite: (invite: RoomInvite) => void;
  onToast: (text: string) => void;
  onProfile: () => void;
  onSignIn: () => void;
}

export type RailTab = 'all' | 'requests' | 'blocked';

/** The right-hand panel: friends with presence, requests and invitations, blocked people, adding someone. */
export function FriendsRail(props: FriendsRailProps) {
  const { user, fr, focus, unread } = props;
  const t = useText();
  const [tab, setTab] = useState<RailTab>('all');
  const [adding, setAdding] = useState(false);
  const [search, setSearch] = useState('');
  const [found, setFound] = useState<UserCard | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // Handlers read these as they are when they run.
  const latest = useRef({ props, t, search });
  latest.current = { props, t, search };

  useEffect(() => {
    if (focus === null) return;
    if (focus === 'add') {
      setTab('all');
      setAdding(true);
    } else setTab(focus);
    const { fr: friends, onFocusDone } = latest.current.props;
    void friends?.refresh();
    onFocusDone();
  }, [focus]);

  const signedIn = fr !== null && user !== null;
  const pending = signedIn ? fr.incoming.length + fr.invites.length : 0;

  /** Runs one action; a failure becomes the add form's error text and never leaves the rail. */
  async function run(action: () => Promise<unknown>): Promise<boolean> {
    setError(null);
    setBusy(true);
    try {
      await action();
      return true;
    } catch (e) {
      setError(latest.current.t[friendErrorKey(e)]);
      return false;
    } finally {
      setBusy(false);
    }
  }

  function searchText(text: string): void {
    setSearch(text);
    // The card shown belongs to the text it was found for.
    setFound(null);
  }

  async function lookUp(friends: NonNullable<typeof fr>): Promise<void> {
    const text = search.trim();
    setFound(null);
    await run(async () => {
      const card = await friends.lookup(text);
      if (latest.current.search.trim() === text) setFound(card);
    });
  }

  async function request(friends: NonNullable<typeof fr>): Promise<void> {
    const text = search.trim();
    await run(async () => {
      const reply = await friends.request(text);
      const { t: texts, props: { onToast } } = latest.current;
      onToast(reply.status === 'accepted' ? texts.nowFriends : texts.requestSent);
      setFound(null);
      setSearch('');
      setAdding(false);
    });
  }

  const online = signedIn ? fr.friends.filter((f) => f.online).length : 0;
  return (
    <aside className="friends-rail">
      <section
        className="side-section friends-section"
        onContextMenu={(e) => {
          e.preventDefault();
          e.stopPropagation();
          props.onSectionMenu(e, 'friends');
        }}
      >
        <div className="side-head">
          <span>{t.friends}</span>
          {signedIn && fr.friends.length > 0 && (
            <b className="count">
              {online}/{fr.friends.length}
            </b>
          )}
          <button
            type="button"
            className={`side-add${pending > 0 ? ' alert' : ''}${adding ? ' on' : ''}`}
            title={t.addFriend}
            aria-label={t.addFriend}
            onClick={() => (signedIn ? setAdding((open) => !open) : props.onSignIn())}
          >
            <Icon name="add" />
            {pending > 0 && <span className="side-badge">{pending}</span>}
          </button>
        </div>
        {!signedIn ? (
          <div className="side-empty">
            {t.friendsHint}{' '}
            <button type="button" className="link" onClick={() => props.onSignIn()}>
              {t.signIn}
            </button>
          </div>
        ) : (
          <>
            {adding && (
              <AddFriendForm
                search={search}
                onSearchText={searchText}
                found={found}
                busy={busy}
                error={error}
                needsHandle={!user.handle}
                onSearch={() => void lookUp(fr)}
                onRequest={() => void request(fr)}
                onProfile={() => props.onProfile()}
              />
            )}
            <div className="rail-tabs">
              <button type="button" className={tab === 'all' ? 'on' : undefined} onClick={() => setTab('all')}>
                {t.allFriends}
              </button>
              <button type="button" className={tab === 'requests' ? 'on' : undefined} onClick={() => setTab('requests')}>
                {t.requests}
                {pending > 0 && <b className="tab-count">{pending}</b>}
              </button>
              <button type="button" className={tab === 'blocked' ? 'on' : undefined} onClick={() => setTab('blocked')}>
                {t.blockedTab}
              </button>
            </div>
            {tab === 'all' &&
              (fr.friends.length === 0 ? (
                <div className="side-empty">{t.noFriends}</div>
              ) : (
                <ul className="friends">
                  {sortFriends(fr.friends).map((f) => (
                    <FriendRow
                      key={f.id}
                      f={f}
                      unread={unread.get(f.id) ?? 0}
                      onInvite={props.onInviteFriend}
                      onRemove={props.onRemoveFriend}
                      onMenu={props.onFriendMenu}
                      onOpen={props.onOpen}
                    />
                  ))}
                </ul>
              ))}
            {tab === 'requests' && (
              <RequestsTab
                invites={fr.invites}
                incoming={fr.incoming}
                outgoing={fr.outgoing}
                onJoin={(invite: RoomInvite) => props.onJoinInvite(invite)}
                // Not waited for, and a failure shows nothing.
                onIgnore={(invite) => void fr.ack(invite.id).catch(() => undefined)}
                onAccept={(fid) => void run(() => fr.accept(fid))}
                onDecline={(fid) => void run(() => fr.decline(fid))}
                onCancel={(fid) => void run(() => fr.remove(fid))}
              />
            )}
            {tab === 'blocked' &&
              (fr.blocked.length === 0 ? (
                <div className="side-empty">{t.noBlocked}</div>
              ) : (
                <div className="fr-list">
                  {fr.blocked.map((b) => (
                    <div key={b.fid} className="fr-row">
                      <FriendCard c={b} />
                      <div className="acc-actions">
                        <button type="button" className="btn sm" onClick={() => void run(() => fr.unblock(b.fid))}>
                          {t.unblock}
                        </button>
                      </div>
                    </div>
                  ))}
                </div>
              ))}
          </>
        )}
      </section>
    </aside>
  );
}
