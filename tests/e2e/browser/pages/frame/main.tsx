// The frame panels (title bar, top bar, sidebar) over sample state, for the browser and window
// tests: `window.frame.set` changes their inputs, `window.frame.log` records what they asked for.
// The theme comes from storage, as in the interface.
import '../../../../../web/src/ui/styles.css';
import '../../../../../web/src/ui/app/app.css';
import '../../../../../web/src/ui/social/social.css';
import { StrictMode, useState } from 'react';
import { createRoot } from 'react-dom/client';
import type { SavedRoom } from '../../../../../web/src/account/roomList';
import { textsFor, type Lang } from '../../../../../web/src/i18n';
import type { PeerRow } from '../../../../../web/src/room/peers/peerRows';
import { ContextMenu, useContextMenuState } from '../../../../../web/src/ui/common';
import { Sidebar, TitleBar, TopBar } from '../../../../../web/src/ui/frame';
import { applyBackground, applyTheme } from '../../../../../web/src/ui/look/appearance';
import { useUiZoom } from '../../../../../web/src/ui/look/useUiZoom';
import type { DmTab } from '../../../../../web/src/ui/frame/TopBar';
import { TextContext } from '../../../../../web/src/ui/common/textContext';

applyTheme();
applyBackground();

function peer(over: Partial<PeerRow>): PeerRow {
  return {
    identity: 'id', name: 'Peer', isLocal: false, micOn: true, speaking: false, quality: 'good', encrypted: true, canSpeak: true,
    canChat: true, sharing: false, role: 'member', cid: null, volume: 1, deafened: false, ...over,
  };
}

export interface FrameState {
  lang: Lang;
  status: string;
  inRoom: boolean;
  busy: boolean;
  signedIn: boolean;
  name: string;
  pending: number | null;
  title: string;
  rooms: SavedRoom[];
  peers: PeerRow[];
  dmTabs: DmTab[];
  dmWith: string | null;
}

const initial: FrameState = {
  lang: 'en',
  status: 'connected',
  inRoom: true,
  busy: false,
  signedIn: true,
  name: 'ada lovelace',
  pending: 2,
  title: 'Lounge',
  rooms: [
    { room: 'K7QX92', secret: 'a1b2c3d4', title: 'Lounge' },
    { room: 'P2LM04', secret: 'e5f6a7b8', title: 'Friday night board games and chatter' },
    { room: 'ZT8W3N', secret: 'c9d0e1f2', title: 'Study hall' },
  ],
  peers: [
    peer({ identity: 'me', name: 'ada lovelace', isLocal: true, role: 'owner', speaking: true }),
    peer({ identity: 'g', name: 'grace hopper', role: 'admin', sharing: true, volume: 0.4 }),
    peer({ identity: 'l', name: '🦊 linus', micOn: false, deafened: true, canSpeak: false, volume: 0 }),
    peer({ identity: 'm', name: 'margaret hamilton', canChat: false, volume: 0.8 }),
  ],
  dmTabs: [
    { id: 'f1', name: 'Grace Hopper', unread: 3 },
    { id: 'f2', name: '…', unread: 0 },
    { id: 'f3', name: 'Katherine Johnson', unread: 12 },
  ],
  dmWith: 'f1',
};

const log: unknown[][] = [];
const note = (name: string) => (...args: unknown[]) =>
  void log.push([name, ...args.map((a) => (a && typeof a === 'object' ? ('identity' in a ? a.identity : 'room' in a ? a.room : 'anchor') : a))]);
let change: (over: Partial<FrameState>) => void = () => {};

function Frame() {
  useUiZoom();
  const [s, setS] = useState(initial);
  change = (over) => setS((old) => ({ ...old, ...over }));
  const menu = useContextMenuState();
  const t = textsFor(s.lang);
  return (
    <TextContext value={t}>
      <TitleBar close={t.close} minimize={t.winMinimize} maximize={t.winMaximize} />
      <div className="shell">
        <TopBar
          lang={s.lang}
          setLang={(lang) => (note('lang')(lang), change({ lang }))}
          title={s.title}
          status={s.status}
          name={s.name}
          signedIn={s.signedIn}
          avatar={null}
          onSettings={note('settings')}
          pending={s.pending}
          onBell={note('bell')}
          onAccount={note('account')}
          onSignOut={note('signOut')}
          onMenu={(anchor, items, title) => (note('menu')(), menu.open(anchor, items, title))}
          view={s.dmWith ? 'dm' : 'room'}
          inRoom={s.inRoom}
          dmTabs={s.dmTabs}
          dmWith={s.dmWith}
          onOpenDm={note('openDm')}
          onCloseDm={note('closeDm')}
          onView={note('view')}
          onFriends={note('friends')}
          onProfile={note('profile')}
        />
        <Sidebar
          rooms={s.rooms}
          activeCode="K7QX92"
          inRoom={s.inRoom}
          busy={s.busy}
          onSelect={note('select')}
          onRemove={(code) => (note('remove')(code), change({ rooms: s.rooms.filter((r) => r.room !== code) }))}
          onAdd={note('add')}
          peers={s.peers}
          onVolume={(id, volume) => (note('volume')(id, volume), change({ peers: s.peers.map((p) => (p.identity === id ? { ...p, volume } : p)) }))}
          onPeerMenu={note('peerMenu')}
          onPeerDm={note('peerDm')}
          onRoomMenu={note('roomMenu')}
          onSectionMenu={note('sectionMenu')}
          onReport={note('report')}
        />
        <div className="main">
          <div className="hero-bg" aria-hidden="true" />
          <main className="content" />
        </div>
        <aside className="friends-rail" />
      </div>
      <ContextMenu menu={menu.menu} onClose={menu.close} />
    </TextContext>
  );
}

declare global {
  interface Window {
    frame: { set: (over: Partial<FrameState>) => void; log: unknown[][] };
  }
}
window.frame = { set: (over) => change(over), log };
createRoot(document.getElementById('root')!).render(<StrictMode><Frame /></StrictMode>);
