import { isFriendSharing } from '../../social/shareMarkers';
import { SMALL_ROOM_MAX } from '../../room/constants';
import { Sidebar, TopBar } from '../frame';
import { HomeScreen } from '../home/HomeScreen';
import { RoomView } from '../room/RoomView';
import { DirectMessageView } from '../social/DirectMessageView';
import { FriendsRail } from '../social/FriendsRail';
import { ScreenBoundary } from './ScreenBoundary';
import './app.css';
import type { Shell } from './useShell';
import { topBarView } from './viewRules';

/** What a guest or a signed-in user works in: the top bar, the saved rooms, the screen of the moment and the friends. */
export function Workspace({ shell }: { shell: Shell }) {
  const { s, t, lang, setLang, name, setHomeName, nameMissing, presetCode, showToast, account, user, room, inRoom, fr, share, dm, dmTabs, tabName, rooms, setRooms, menu, flows, signOut, view, setView, partner, partnerFriend, friendsOrNull, screen, setSettingsOpen, setAccountMode, openAccount, setReportOpen, railFocus, setRailFocus } = shell;
  return (
    <>
      <TopBar
        lang={lang}
        setLang={setLang}
        title={room.title}
        status={room.status}
        name={user?.displayName || name}
        signedIn={user !== null}
        avatar={user?.avatarUrl || null}
        onSettings={() => setSettingsOpen(true)}
        pending={user ? fr.pendingCount : null}
        onBell={() => setRailFocus('requests')}
        onAccount={openAccount}
        onSignOut={() => void signOut()}
        onMenu={menu.open}
        openMenuItems={menu.menu?.items ?? null}
        view={topBarView(view, inRoom)}
        inRoom={inRoom}
        dmTabs={dmTabs.map((id) => ({
          id,
          name: tabName(id),
          unread: dm.unread.get(id) ?? 0,
        }))}
        dmWith={view === 'dm' ? partner : null}
        onOpenDm={flows.openDmById}
        onCloseDm={flows.closeDmTab}
        onView={setView}
        onFriends={() => (user ? setRailFocus(fr.pendingCount > 0 ? 'requests' : 'add') : setAccountMode('login'))}
        onProfile={() => setAccountMode(user ? 'profile' : 'login')}
      />
      <Sidebar
        rooms={rooms}
        activeCode={room.invite?.room ?? null}
        inRoom={inRoom}
        busy={room.status === 'connecting'}
        onSelect={flows.selectSavedRoom}
        onRemove={(code) => setRooms(s.savedRooms.forgetRoom(code))}
        onAdd={() => void (inRoom && room.leave())}
        peers={inRoom ? room.peers : []}
        onVolume={room.setPeerVolume}
        onPeerMenu={flows.peerMenu}
        onPeerDm={flows.peerDm}
        onRoomMenu={flows.savedRoomMenu}
        onSectionMenu={flows.sectionMenu}
        onReport={() => setReportOpen(true)}
      />
      <div className="main">
        <div className="hero-bg" aria-hidden="true" />
        <main className="content">
          <ScreenBoundary key={screen} report={s.report} context={`screen ${screen}`} onHome={screen === 'home' ? undefined : () => setView('home')}>
          {screen === 'dm' && user && partnerFriend ? (
            <DirectMessageView
              me={user.id}
              friend={partnerFriend}
              messages={dm.threads.get(partnerFriend.id) ?? []}
              onSend={(text) => dm.send(partnerFriend.id, text)}
              onInvite={inRoom ? flows.invitePartner : null}
              share={share}
              friendSharing={isFriendSharing(partnerFriend.id, dm.threads.get(partnerFriend.id) ?? [])}
              onShareStart={flows.shareStart}
              onShareWatch={flows.shareWatch}
              onShareStop={flows.shareStop}
            />
          ) : screen === 'room' ? (
            <RoomView
              room={room}
              max={SMALL_ROOM_MAX}
              onToast={showToast}
              onRoomChanged={() => void s.account.refresh()}
              friends={friendsOrNull}
              onInviteFriend={flows.inviteFriend}
              onPeerMenu={flows.peerMenu}
            />
          ) : (
            <HomeScreen
              name={name}
              setName={setHomeName}
              account={account}
              onToast={showToast}
              busy={room.status === 'connecting'}
              error={nameMissing ? 'errName' : room.error}
              onJoin={(code, micOn, title) => void flows.join(code, micOn, title)}
              user={user}
              onAccount={openAccount}
              presetCode={presetCode}
            />
          )}
          </ScreenBoundary>
        </main>
        <footer className="foot">
          <span>{t.footLeft}</span>
          <span>{t.footRight}</span>
        </footer>
      </div>
      <FriendsRail
        user={user}
        fr={user ? fr : null}
        focus={railFocus}
        onFocusDone={() => setRailFocus(null)}
        onInviteFriend={inRoom ? flows.inviteFriend : null}
        onRemoveFriend={flows.confirmRemoveFriend}
        onOpen={flows.openDm}
        unread={dm.unread}
        onFriendMenu={flows.friendMenu}
        onSectionMenu={flows.sectionMenu}
        onJoinInvite={flows.acceptInvite}
        onToast={showToast}
        onProfile={() => setAccountMode('profile')}
        onSignIn={() => setAccountMode('login')}
      />
    </>
  );
}
