// A shell handle over plain state for the flow tests: every call the flows make is logged in order.
import { createSavedRooms } from '../../account/savedRooms';
import type { Role } from '../../api/metadata';
import { memoryStore } from '../../api/testStores';
import type { Invite } from '../../crypto/inviteCode';
import { textsFor } from '../../i18n';
import type { JoinOptions } from '../../room/roomTypes';
import type { RoomSurface } from '../../room/useRoomController';
import type { ShareSession } from '../../social/dmShare';
import type { Friend } from '../../social/friendLists';
import type { Confirmation, MenuItem } from '../common';
import type { AccountMode } from '../account/AccountDialog';
import type { RailFocus } from '../social/FriendsRail';
import type { ShellHandle } from './shellHandle';
import type { View } from './viewRules';

export const t = textsFor('en');

export const friend = (id: string, change: Partial<Friend> = {}): Friend => ({
  id,
  fid: `fid-${id}`,
  displayName: `Name ${id}`,
  online: true,
  ...change,
});

export interface ShellState {
  name: string;
  /** The open room; null when none is open. */
  open: Invite | null;
  myRole: Role;
  persistent: boolean;
  view: View;
  partner: string | null;
  userId: string | null;
  friends: Friend[];
  pendingCount: number;
  session: ShareSession | null;
  presetCode: string | null;
  nameMissing: boolean;
  guest: boolean;
  railFocus: RailFocus | null | undefined;
  account: AccountMode | null;
  confirmation: Confirmation | null;
  menu: { items: readonly MenuItem[]; title?: string } | null;
  tabs: string[];
  toasts: string[];
}

type Outcome = 'ok' | Error;

/** What the fakes answer; a failure is any Error, or an admin result code. */
export interface Answers {
  join: 'ok' | null;
  opened: string | null;
  invite: Outcome;
  requestUser: { status?: string } | Error;
  open: Outcome;
  remove: Outcome;
  send: Outcome;
  shareStart: Outcome;
  shareWatch: Outcome;
  admin: string | null;
  copy: Outcome;
}

const settle = (outcome: Outcome) => (outcome === 'ok' ? Promise.resolve() : Promise.reject(outcome));

export function testShell(state: Partial<ShellState> = {}, answers: Partial<Answers> = {}) {
  const s: ShellState = {
    name: 'Ada',
    open: null,
    myRole: 'member',
    persistent: false,
    view: 'home',
    partner: null,
    userId: 'me',
    friends: [],
    pendingCount: 0,
    session: null,
    presetCode: null,
    nameMissing: false,
    guest: false,
    railFocus: undefined,
    account: null,
    confirmation: null,
    menu: null,
    tabs: [],
    toasts: [],
    ...state,
  };
  const a: Answers = {
    join: 'ok', opened: 'ROOMAB-SECRET23', invite: 'ok', requestUser: {}, open: 'ok', remove: 'ok', send: 'ok',
    shareStart: 'ok', shareWatch: 'ok', admin: null, copy: 'ok', ...answers,
  };
  const log: string[] = [];
  const savedRooms = createSavedRooms({ local: memoryStore(), now: () => 1000 });
  let rooms = savedRooms.loadRooms();

  const room = {
    get invite() {
      return s.open;
    },
    get inviteCode() {
      return s.open ? `${s.open.room}-${s.open.secret}` : null;
    },
    noise: false,
    get myRole() {
      return s.myRole;
    },
    get roomInfo() {
      return s.open ? { persistent: s.persistent } : null;
    },
    async join(options: JoinOptions) {
      log.push(`join ${options.invite ?? 'new'} mic=${options.micOn} noise=${options.noise} name=${options.name} title=${options.title}`);
      if (a.join === null) return null;
      const [roomCode = 'NEWRMX', secret = 'SECRETXY'] = (options.invite ?? '').split('-').filter(Boolean);
      s.open = { room: roomCode, secret };
      return { invite: s.open, title: 'From service' };
    },
    async leave() {
      log.push(`leave ${s.open?.room}`);
      s.open = null;
    },
    setPeerVolume: (identity: string, volume: number) => log.push(`volume ${identity} ${volume}`),
    moderate: async (identity: string, what: string) => (log.push(`moderate ${identity} ${what}`), a.admin),
    setAdmin: async (cid: string, on: boolean) => (log.push(`setAdmin ${cid} ${on}`), a.admin),
    kick: async (identity: string) => (log.push(`kick ${identity}`), a.admin),
    ban: async (identity: string) => (log.push(`ban ${identity}`), a.admin),
  } as unknown as RoomSurface;

  const handle: ShellHandle = {
    t: () => t,
    name: () => s.name,
    room: () => room,
    inRoom: () => s.open !== null,
    view: () => s.view,
    partner: () => s.partner,
    userId: () => s.userId,
    friends: () => s.friends,
    tabName: (id) => s.friends.find((f) => f.id === id)?.displayName ?? '…',
    pendingCount: () => s.pendingCount,
    savedRooms,
    friendActions: {
      invite: async (f, roomCode, code) => (log.push(`invite ${f.id} ${roomCode} ${code}`), settle(a.invite)),
      ack: async (id) => void log.push(`ack ${id}`),
      requestUser: async (uid) => {
        log.push(`request ${uid}`);
        if (a.requestUser instanceof Error) throw a.requestUser;
        return a.requestUser;
      },
      remove: async (fid) => void log.push(`remove ${fid}`),
      block: async (id) => void log.push(`block ${id}`),
    },
    messages: {
      open: async (id) => (log.push(`open ${id}`), settle(a.open)),
      markRead: (id) => void log.push(`markRead ${id}`),
      remove: async (id) => (log.push(`delete ${id}`), settle(a.remove)),
      send: async (id, text) => (log.push(`send ${id} ${JSON.stringify(text)}`), settle(a.send)),
    },
    share: {
      start: async (f) => {
        log.push(`share ${f.id}`);
        await settle(a.shareStart);
        s.session = { friendId: f.id, role: 'share' };
      },
      watch: async (f) => {
        log.push(`watch ${f.id}`);
        await settle(a.shareWatch);
        s.session = { friendId: f.id, role: 'watch' };
      },
      stop: async () => {
        log.push('stop share');
        s.session = null;
      },
      getSnapshot: () => ({ session: s.session, shares: [] }),
    },
    openForUser: async (blob) => (log.push(`unseal ${blob}`), a.opened),
    copyText: async (text) => (log.push(`copy ${text}`), settle(a.copy)),
    setRooms: (list) => void (rooms = list),
    setNameMissing: (on) => void (s.nameMissing = on),
    setPresetCode: (code) => void (s.presetCode = code),
    setView: (view) => void (s.view = view),
    setPartner: (id) => void (s.partner = id),
    setGuest: (on) => void (s.guest = on),
    setRailFocus: (focus) => void (s.railFocus = focus),
    openAccount: (mode) => void (s.account = mode),
    confirm: (c) => void (s.confirmation = c),
    openMenu: (_source, items, title) => void (s.menu = { items, title }),
    addDmTab: (id) => void (s.tabs.includes(id) || s.tabs.push(id)),
    removeDmTab: (id) => void (s.tabs = s.tabs.filter((tab) => tab !== id)),
    toast: (text) => void (s.toasts.push(text), log.push(`toast ${text}`)),
  };

  /** Runs the held confirmation as its "yes" button does, and lets what it started finish. */
  const confirmYes = async () => {
    const c = s.confirmation;
    if (!c) throw new Error('no confirmation is shown');
    s.confirmation = null;
    c.onYes();
    await drain();
  };
  return { state: s, answers: a, log, handle, rooms: () => rooms, confirmYes };
}

/** Lets every promise the flows left running settle. */
export const drain = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
