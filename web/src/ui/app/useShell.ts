import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { SESSION_LOST_EVENT } from '../../account/accountService';
import { useAccountService } from '../../account/useAccountService';
import { fill, textsFor } from '../../i18n';
import { useRoomController } from '../../room/useRoomController';
import type { IncomingMessage } from '../../social/directMessages';
import { useDmTabs, useTabNames } from '../../social/dmTabs';
import type { Friend } from '../../social/friendLists';
import { useDirectMessages, useDmShare } from '../../social/useDirectMessages';
import { useFriendsService } from '../../social/useFriendsService';
import { useAutostartSetting } from '../../desktop/useAutostartSetting';
import { useStartupLinks } from '../../desktop/useStartupLinks';
import { useUpdateService } from '../../desktop/useUpdateService';
import type { AccountMode } from '../account/AccountDialog';
import { useContextMenuState, type Confirmation } from '../common';
import { inSentence } from '../common/peerText';
import { useAccent, useBackground, useTheme } from '../look/useAppearance';
import { useUiZoom } from '../look/useUiZoom';
import type { RailFocus } from '../social/FriendsRail';
import { useUpdateFlow } from '../update/useUpdateFlow';
import { guardDocument } from './documentGuards';
import { shellFlows, type ShellFlows, type ShellHandle } from './flows';
import { useOwnModerationToasts } from './ownModeration';
import type { ShellServices } from './services';
import { useConnectingOverlay } from './useConnectingOverlay';
import { useSavedRooms } from './useSavedRooms';
import { useStoredChoices, useStoredMediaChoices } from './useStoredChoices';
import { useToast } from './useToast';
import { contentScreen, isInRoom, type View } from './viewRules';

/** What the whole interface shows and does. */
export type Shell = ReturnType<typeof useShell>;

/** The state every panel shares and the long-lived services, wired to the flows that drive them. */
export function useShell(services: ShellServices) {
  const s = services;
  const store = s.storage;

  const { lang, setLang, guest, setGuest, media, storedGuestName, storeGuestName } = useStoredChoices(store, s.systemLanguage);
  const [name, setName] = useState(storedGuestName);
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
  const room = useRoomController(media, s.roomDeps);
  const inRoom = isInRoom(room.status);
  const update = useUpdateService(s.report);
  const updateFlow = useUpdateFlow(update, room.status);
  const autostart = useAutostartSetting();
  const accent = useAccent();
  const theme = useTheme();
  const background = useBackground();

  useStoredMediaChoices(store, room);
  const [dmTabs, setDmTabs] = useDmTabs(store, userId);
  // Connected and reconnecting are one state, so an automatic rejoin keeps the view.
  useEffect(() => setView(inRoom ? 'room' : 'home'), [inRoom]);
  useEffect(() => {
    const current = s.account.user();
    setName(current ? current.displayName ?? '' : storedGuestName());
  }, [s, storedGuestName, userId]);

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

  // Who is signed in changed under this tab (another tab signed in or out, the storage was cleared,
  // the service refused the session): the room ends as this tab's own sign-out ends it, and with
  // nobody signed in the welcome screen shows.
  useEffect(() => {
    const follow = async () => {
      if (latest.current.room.status !== 'idle') await latest.current.room.leave();
      setView('home');
      if (!s.account.user()) setGuest(false);
    };
    const lost = () => void follow();
    s.window.addEventListener(SESSION_LOST_EVENT, lost);
    const unfollow = s.account.changedElsewhere(lost);
    return () => {
      s.window.removeEventListener(SESSION_LOST_EVENT, lost);
      unfollow();
    };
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
      storeGuestName(text);
    },
    [storeGuestName],
  );

  const overlay = useConnectingOverlay(room.status === 'connecting');
  const welcome = user === null && !guest;
  const friendIds = new Set(fr.friends.map((f) => f.id));
  const screen = contentScreen({ view, partner, friendIds, signedIn: user !== null, inRoom });
  const partnerFriend = partner === null ? undefined : fr.friends.find((f) => f.id === partner);
  const friendsOrNull = user ? fr.friends : null;
  const openAccount = (mode: AccountMode) => setAccountMode(mode);

  return {
    s, t, lang, setLang, name, setHomeName, setGuest, nameMissing, presetCode, toast, showToast,
    account, user, room, inRoom, update, updateFlow, autostart, accent, theme, background,
    fr, share, dm, dmTabs, tabName, rooms, setRooms, menu, flows, signOut, greet, accountDone,
    view, setView, partner, partnerFriend, friendsOrNull, screen, welcome, overlay,
    settingsOpen, setSettingsOpen, accountMode, setAccountMode, openAccount, reportOpen, setReportOpen,
    railFocus, setRailFocus, confirmation, setConfirmation,
  };

}
