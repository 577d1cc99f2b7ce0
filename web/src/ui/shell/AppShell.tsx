import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { SESSION_LOST_EVENT } from '../../account/accountService';
import { useAccountService } from '../../account/useAccountService';
import { fill, firstStartLang, isLang, textsFor, type Lang } from '../../i18n';
import { LANG_KEY } from '../../api/storageKeys';
import { SMALL_ROOM_MAX } from '../../room/constants';
import { useRoomController } from '../../room/useRoomController';
import type { IncomingMessage } from '../../social/directMessages';
import { useDmTabs, useTabNames } from '../../social/dmTabs';
import type { Friend } from '../../social/friendLists';
import { isFriendSharing } from '../../social/shareMarkers';
import { useDirectMessages, useDmShare } from '../../social/useDirectMessages';
import { useFriendsService } from '../../social/useFriendsService';
import { ConnectingOverlay } from './ConnectingOverlay';
import { guardDocument } from './documentGuards';
import { shellFlows, type ShellFlows, type ShellHandle } from './flows';
import { useOwnModerationToasts } from './ownModeration';
import type { AccountMode } from '../account/AccountDialog';
import type { RailFocus } from '../social/FriendsRail';
import { ConfirmDialog, ContextMenu, useContextMenuState, type Confirmation } from '../common';
import { useAccent, useBackground, useTheme } from '../look/useAppearance';
import { useUiZoom } from '../look/useUiZoom';
import { RoomView } from '../room/RoomView';
import { UpdateScreen } from '../update/UpdateScreen';
import { useUpdateFlow } from '../update/useUpdateFlow';
import { useAutostartSetting } from '../../desktop/useAutostartSetting';
import { useStartupLinks } from '../../desktop/useStartupLinks';
import { useUpdateService } from '../../desktop/useUpdateService';
import { AccountDialog } from '../account/AccountDialog';
import { BugReportDialog } from '../feedback/BugReportDialog';
import { SettingsDialog } from '../settings/SettingsDialog';
import { DirectMessageView } from '../social/DirectMessageView';
import { FriendsRail } from '../social/FriendsRail';
import { Sidebar, TitleBar, TopBar } from '../frame';
import { HomeScreen } from '../home/HomeScreen';
import { WelcomeScreen } from '../welcome/WelcomeScreen';
import type { ShellServices } from './services';
import { readStoredJson, writeStoredJson } from '../../api/storedJson';
import { useConnectingOverlay } from './useConnectingOverlay';
import { useSavedRooms } from './useSavedRooms';
import { useToast } from './useToast';
import { ScreenBoundary } from './ScreenBoundary';
import { contentScreen, isInRoom, topBarView, type View } from './viewRules';
import { inSentence } from '../common/peerText';

const GUEST_KEY = 'tw.guest';
const GUEST_NAME_KEY = 'tw.guestName';
const PTT_KEY = 'tw.pttKey';
const NOISE_KEY = 'tw.noise';

/** The whole interface: the state every panel shares, the long-lived services, and what the window shows. */
export function AppShell({ services }: { services: ShellServices }) {
  const s = services;
  const store = s.storage;

  const [lang, setLang] = useState<Lang>(() => {
    const first = firstStartLang(s.systemLanguage);
    const stored = readStoredJson<string>(LANG_KEY, first, store);
    return isLang(stored) ? stored : first;
  });
  const [name, setName] = useState(() => readStoredJson(GUEST_NAME_KEY, '', store));
  const [guest, setGuest] = useState(() => readStoredJson(GUEST_KEY, false, store));
  const [toast, showToast] = useToast();
  const [nameMissing, setNameMissing] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [accountMode, setAccountMode] = useState<AccountMode | null>(null);
  const [reportOpen, setReportOpen] = useState(false);
  const [railFocus, setRailFocus] = useState<RailFocus | null>(null);
  const [presetCode, setPresetCode] = useState<string | null>(null);
  const [view, setView] = useState<View>('home');
  const [partner, setPartner] = useState<string | null>(null);
  const [confirmation, setConfirmation] = useState<Confirmation | null>(null);
  const t = textsFor(lang);

  // The services, in the order in which their mount-time work runs.
  useUiZoom();
  const pinged = useRef(false);
  useEffect(() => {
    if (pinged.current) return;
    pinged.current = true;
    s.ping();
  }, [s]);
  const account = useAccountService(s.account);
  const user = account.user;
  const userId = user?.id ?? null;
  const [media] = useState(() => ({ pttKey: readStoredJson(PTT_KEY, 'F8', store), noise: readStoredJson(NOISE_KEY, true, store) }));
  const room = useRoomController(media, s.roomDeps);
  const inRoom = isInRoom(room.status);
  const update = useUpdateService(s.report);
  const updateDue = useUpdateFlow(update, room.status);
  const autostart = useAutostartSetting();
  const accent = useAccent();
  const theme = useTheme();
  const background = useBackground();

  useEffect(() => writeStoredJson(LANG_KEY, lang, store), [store, lang]);
  useEffect(() => writeStoredJson(GUEST_KEY, guest, store), [store, guest]);
  useEffect(() => writeStoredJson(PTT_KEY, room.pttKey, store), [store, room.pttKey]);
  useEffect(() => writeStoredJson(NOISE_KEY, room.noise, store), [store, room.noise]);
  const [dmTabs, setDmTabs] = useDmTabs(store, userId);
  // Connected and reconnecting are one state, so an automatic rejoin keeps the view.
  useEffect(() => setView(inRoom ? 'room' : 'home'), [inRoom]);
  useEffect(() => {
    const current = s.account.user();
    setName(current ? current.displayName ?? '' : readStoredJson(GUEST_NAME_KEY, '', store));
  }, [s, store, userId]);

  const presence = inRoom && room.invite ? { code: room.invite.room, title: room.title } : null;
  const fr = useFriendsService(s.friends, user, account, presence);
  const share = useDmShare(s.dmShare, user);
  // The flows come after the services they drive; the handler reaches them when a message arrives.
  const flowsRef = useRef<ShellFlows | null>(null);
  const incoming = useCallback<IncomingMessage<Friend>>((message, friend) => flowsRef.current?.incomingMessage(message, friend), []);
  const dm = useDirectMessages(s.directMessages, user, fr.friends, incoming);
  const tabName = useTabNames(userId, fr.friends);
  const [rooms, setRooms] = useSavedRooms(s.savedRooms, s.account, userId, presence);
  useEffect(() => guardDocument(s.document), [s]);
  useEffect(() => {
    const lost = () => setGuest(false);
    s.window.addEventListener(SESSION_LOST_EVENT, lost);
    return () => s.window.removeEventListener(SESSION_LOST_EVENT, lost);
  }, [s]);
  const menu = useContextMenuState();

  // Who sits at the screen: nobody (the welcome screen), a guest, or a signed-in user. When that
  // changes, the settings, a confirmation and a menu opened for the former one close.
  const closeMenu = menu.close;
  const who = user === null && !guest ? null : (userId ?? '');
  const shownFor = useRef(who);
  useEffect(() => {
    if (shownFor.current === who) return;
    shownFor.current = who;
    setSettingsOpen(false);
    setConfirmation(null);
    closeMenu();
  }, [who, closeMenu]);

  // Flows read the state as it is when they run, not as it was when a panel was drawn.
  const latest = useRef({ t, name, room, inRoom, view, partner, friends: fr.friends, tabName });
  latest.current = { t, name, room, inRoom, view, partner, friends: fr.friends, tabName };
  const openMenu = menu.open;
  const flows = useMemo(() => {
    const handle: ShellHandle = {
      t: () => latest.current.t,
      name: () => latest.current.name,
      room: () => latest.current.room,
      inRoom: () => latest.current.inRoom,
      view: () => latest.current.view,
      partner: () => latest.current.partner,
      userId: () => s.account.user()?.id ?? null,
      friends: () => latest.current.friends,
      tabName: (id) => latest.current.tabName(id),
      pendingCount: () => s.friends.state().pendingCount,
      savedRooms: s.savedRooms,
      friendActions: s.friends.actions,
      messages: s.directMessages,
      share: s.dmShare,
      openForUser: s.openForUser,
      copyText: s.copyText,
      setRooms,
      setNameMissing,
      setPresetCode,
      setView,
      setPartner,
      setGuest,
      setRailFocus,
      openAccount: setAccountMode,
      confirm: setConfirmation,
      openMenu,
      addDmTab: (id) => setDmTabs((tabs) => (tabs.includes(id) ? tabs : [...tabs, id])),
      removeDmTab: (id) => setDmTabs((tabs) => tabs.filter((tab) => tab !== id)),
      toast: showToast,
    };
    return shellFlows(handle);
  }, [s, setRooms, setDmTabs, showToast, openMenu]);
  flowsRef.current = flows;
  useOwnModerationToasts(inRoom, room.peers, t, showToast);
  useStartupLinks(flows.openLink);

  const signOut = useCallback(async () => {
    if (latest.current.inRoom) await latest.current.room.leave();
    setView('home');
    await s.account.logout();
    setGuest(false);
  }, [s]);

  /** The greeting after a sign-in, by the name of the account now signed in; none while no user is known. */
  const greet = useCallback(() => {
    const current = s.account.user();
    if (current) showToast(fill(latest.current.t.welcomeBack, { n: inSentence(current.displayName ?? '') }));
  }, [s, showToast]);

  const accountDone = useCallback(
    (mode: string) => {
      setAccountMode(null);
      const texts = latest.current.t;
      const current = s.account.user();
      if (mode === 'email') showToast(texts.emailChanged);
      else if (mode === 'login') greet();
      else if (mode === 'password') showToast(texts.passwordChanged);
      else if (mode === 'delete') showToast(texts.accountDeleted);
      else if (mode === 'profile') {
        showToast(texts.profileSaved);
        if (current) setName(current.displayName ?? '');
      }
    },
    [s, showToast, greet],
  );

  const setHomeName = useCallback(
    (text: string) => {
      setName(text);
      writeStoredJson(GUEST_NAME_KEY, text, store);
    },
    [store],
  );

  const overlay = useConnectingOverlay(room.status === 'connecting');
  const welcome = user === null && !guest;
  const friendIds = new Set(fr.friends.map((f) => f.id));
  const screen = contentScreen({ view, partner, friendIds, signedIn: user !== null, inRoom });
  const partnerFriend = partner === null ? undefined : fr.friends.find((f) => f.id === partner);
  const friendsOrNull = user ? fr.friends : null;
  const openAccount = (mode: AccountMode) => setAccountMode(mode);

  return (
    <>
      {s.isDesktop && <TitleBar close={t.close} minimize={t.winMinimize} maximize={t.winMaximize} />}
      <div className={welcome ? 'shell welcome-shell' : 'shell'} data-view={welcome ? 'welcome' : screen}>
        {welcome ? (
          <ScreenBoundary t={t} report={s.report} context="screen welcome">
            <WelcomeScreen
              t={t}
              lang={lang}
              setLang={setLang}
              account={account}
              onGuest={() => setGuest(true)}
              onAccount={openAccount}
              onSignedIn={greet}
            />
          </ScreenBoundary>
        ) : (
          <>
            <TopBar
              t={t}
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
              t={t}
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
                <ScreenBoundary key={screen} t={t} report={s.report} context={`screen ${screen}`} onHome={screen === 'home' ? undefined : () => setView('home')}>
                {screen === 'dm' && user && partnerFriend ? (
                  <DirectMessageView
                    t={t}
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
                    t={t}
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
                    t={t}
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
              t={t}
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
        )}
        {updateDue && <UpdateScreen t={t} update={update} install={update.install} />}
        {settingsOpen && (
          <SettingsDialog
            t={t}
            room={room}
            autostart={autostart}
            {...accent}
            {...theme}
            {...background}
            onClose={() => setSettingsOpen(false)}
            user={user}
            onAccount={(mode) => {
              setSettingsOpen(false);
              setAccountMode(mode);
            }}
            onSignOut={() => void signOut()}
            onReport={() => {
              setSettingsOpen(false);
              setReportOpen(true);
            }}
          />
        )}
        {accountMode && (
          <AccountDialog t={t} account={account} mode={accountMode} rooms={rooms} onClose={() => setAccountMode(null)} onDone={accountDone} />
        )}
        <ContextMenu menu={menu.menu} onClose={menu.close} />
        {reportOpen && (
          <BugReportDialog
            t={t}
            context={reportContext(view, inRoom ? room.invite?.room : undefined)}
            onClose={() => setReportOpen(false)}
            onToast={showToast}
          />
        )}
        {confirmation && <ConfirmDialog t={t} state={confirmation} onClose={() => setConfirmation(null)} />}
        {overlay && <ConnectingOverlay t={t} />}
        {toast !== null && <div className="toast">{toast}</div>}
      </div>
    </>
  );
}

/** What a bug report says about where it was written: the view, and the open room's code. */
export function reportContext(view: View, roomCode: string | undefined): string {
  return roomCode ? `${view} room ${roomCode}` : view;
}

