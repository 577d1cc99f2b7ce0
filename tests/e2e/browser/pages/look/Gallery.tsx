import { useEffect, useRef, type ReactNode } from 'react';
import { Icon } from '../../../../../web/src/ui/look/Icon';
import { LOGO_PICTURE, MASCOT_PICTURE, HERO_PICTURES } from '../../../../../web/src/ui/look/pictures';
import { ACCENTS, BACKGROUNDS } from '../../../../../web/src/ui/look/tints';
import { useAccent } from '../../../../../web/src/ui/look/useAppearance';
import { useMainWidth } from '../../../../../web/src/ui/look/useMainWidth';
import { useUiZoom } from '../../../../../web/src/ui/look/useUiZoom';
import { Base, Dialogs, Settings } from './sheets';
import { Dm, Home, Room } from './screens';

export const VIEWS = ['room', 'home', 'dm', 'welcome', 'base', 'dialogs', 'settings', 'connecting', 'update', 'lightbox', 'share'] as const;
export type View = (typeof VIEWS)[number];

function TitleBar() {
  // As the desktop title bar does: the frame then leaves it its 32 pixels.
  useEffect(() => {
    document.documentElement.classList.add('has-titlebar');
    return () => document.documentElement.classList.remove('has-titlebar');
  }, []);
  return (
    <div className="titlebar">
      <img className="tb-logo" src={MASCOT_PICTURE} alt="" />
      <span className="tb-name">Parlune</span>
      <div className="tb-btns">
        <button className="tb-btn" title="minimize"><Icon name="minimise" /></button>
        <button className="tb-btn" title="maximize"><Icon name="maximise" /><span className="tb-restore" /></button>
        <button className="tb-btn close" title="close"><Icon name="close" /></button>
      </div>
    </div>
  );
}

function TopBar() {
  return (
    <header className="topbar">
      <span className="brand-spacer" />
      <nav className="topnav">
        <button className="on"><Icon name="room" />Lounge <span className="status-dot" /></button>
        <button><Icon name="people" />Home</button>
        <div className="tab on">
          <button className="tab-main"><span className="tab-name">Maya Lindqvist-Oduya</span><span className="tab-unread">3</span></button>
          <button className="tab-x"><Icon name="close" /></button>
        </div>
        <div className="tab">
          <button className="tab-main"><span className="tab-name">Deniz</span><span className="tab-unread">12</span></button>
          <button className="tab-x"><Icon name="close" /></button>
        </div>
      </nav>
      <div className="topbar-right">
        <div className="lang"><button className="on">EN</button><button>TR</button></div>
        <span className="topbar-sep" />
        <button className="bell on"><Icon name="requests" /><span>2</span></button>
        <button className="user-chip">
          <span className="chip-av">AK</span>
          <span className="chip-name">Arda Kaya</span>
          <span className="status-dot" />
          <Icon name="caret" className="chip-caret" />
        </button>
        <button className="user-chip"><span className="chip-av guest">G</span><span className="chip-guest">guest</span><span className="status-dot off" /></button>
      </div>
    </header>
  );
}

function Sidebar() {
  return (
    <aside className="sidebar">
      <section className="side-section">
        <div className="side-head">Rooms <small>3</small><button className="side-add alert"><Icon name="add" /><span className="side-badge">1</span></button></div>
        <div className="channels">
          <button className="channel"><span className="ch-icon"><Icon name="room" /></span><span className="ch-text"><span className="ch-title">Lounge</span><span className="ch-code">K7QX-92MD</span></span><span className="ch-remove">×</span></button>
          <button className="channel idle"><span className="ch-icon"><Icon name="headphones" /></span><span className="ch-text"><span className="ch-title">Friday night board games and chatter</span><span className="ch-code">P2LM-0QZ4</span></span><span className="ch-remove">×</span></button>
        </div>
        <ul className="members">
          <li><button className="m-row speaking"><span className="m-ini">AK</span><span className="m-name">Arda <small>you</small></span><span className="badge mod">mod</span></button></li>
          <li><button className="m-row"><span className="m-ini muted">DE</span><span className="m-name">Deniz</span><Icon name="mic" off /></button></li>
          <li className="m-vol"><button className="icon-only off"><Icon name="speaker" off /></button><input type="range" defaultValue={70} /><span className="volval">70%</span></li>
        </ul>
      </section>
      <section className="side-section"><div className="side-head">Saved</div><div className="side-empty">No saved rooms yet.</div></section>
      <div className="side-foot"><span className="side-copy">Oskerfell · v0.1.63</span><button className="side-bug"><Icon name="bug" /></button></div>
    </aside>
  );
}

function Rail() {
  return (
    <aside className="friends-rail">
      <form className="rail-add"><input placeholder="handle" /><button className="btn sm" type="button"><Icon name="invite" />Add friend</button></form>
      <div className="rail-tabs"><button className="on">Friends</button><button>Requests <span className="tab-count">2</span></button></div>
      <ul className="friends">
        <li className="friend online unread"><span className="av sm">MA<span className="presence online" /></span><span className="fr-text"><span>Maya</span><span>in Lounge</span></span><span className="fr-unread">3</span><span className="fr-actions"><button className="icon-only"><Icon name="chat" /></button></span></li>
        <li className="friend"><span className="av sm">OS<span className="presence" /></span><span className="fr-text"><span>Osman</span><span>offline</span></span><span className="fr-actions"><button className="icon-only"><Icon name="more" /></button></span></li>
      </ul>
      <div className="fr-list" style={{ marginTop: 12 }}>
        <div className="fr-row invite"><div className="fr-card"><span className="av">EL</span><div><b>Elif</b><small>@elif</small></div></div><span className="fr-note">wants to be friends</span></div>
        <div className="fr-row dim"><div className="fr-card"><span className="av">TO</span><div><b>Tomas</b><small>@tomas</small></div></div><span className="fr-note">request sent</span></div>
      </div>
    </aside>
  );
}

/** The frame with a screen in its main area; dialogs and overlays sit in the frame itself, as the portal puts them. */
function Frame({ children, over }: { children: ReactNode; over: ReactNode }) {
  const main = useRef<HTMLElement>(null);
  useMainWidth(main);
  return (
    <>
      <TitleBar />
      <div className="shell">
        <TopBar />
        <Sidebar />
        <main ref={main}>
          <div className="hero-bg" />
          <div className="content"><section>{children}</section></div>
          <div className="foot"><span>Oskerfell</span><span>v0.1.63</span></div>
        </main>
        <Rail />
        <div className="toast">Invite link copied</div>
        {over}
      </div>
    </>
  );
}

function Welcome() {
  return (
    <div className="shell welcome-shell">
      <div className="welcome">
        <div className="welcome-form">
          <img className="welcome-logo" src={LOGO_PICTURE} alt="Oskerfell" draggable={false} />
          <h1>Welcome back</h1>
          <p className="lead">Talk with friends in small, private rooms.</p>
          <div className="field"><label>E-mail</label><input defaultValue="arda@example.org" /></div>
          <div className="field"><label>Password</label><input type="password" defaultValue="secret" /></div>
          <label className="remember"><input type="checkbox" defaultChecked />Remember me</label>
          <div className="welcome-or">or</div>
          <button className="btn ghost"><Icon name="room" />Continue as guest</button>
          <p className="welcome-note">Guests keep their rooms on this device only.</p>
          <div className="welcome-foot"><img src={LOGO_PICTURE} alt="Oskerfell" />v0.1.63</div>
        </div>
        <div className="welcome-hero">
          <div className="welcome-hero-text">
            <h2>Voice rooms that stay between you</h2>
            <ul><li><Icon name="encryption" />End-to-end encrypted</li><li><Icon name="security" />No account needed</li></ul>
            <p className="welcome-trust">Made by Oskerfell</p>
          </div>
        </div>
        <div className="welcome-lang lang"><button className="on">EN</button><button>TR</button></div>
      </div>
    </div>
  );
}

function Overlay({ view }: { view: View }) {
  switch (view) {
    case 'connecting':
      return <div className="connecting-overlay"><div className="connecting-box"><span className="spinner" />Joining Lounge…</div></div>;
    case 'update':
      return (
        <div className="update-screen"><div className="update-card">
          <h1>Updating Parlune</h1>
          <div className="update-notes">{'Version 0.1.64\n- Faster joins\n- Clearer sound'}</div>
          <div className="update-progress"><i style={{ width: '62%' }} /></div>
          <div className="update-status">Downloading… 62%</div>
        </div></div>
      );
    case 'lightbox':
      return <div className="lightbox"><img src={HERO_PICTURES[1]} alt="" /></div>;
    case 'share':
      return (
        <div className="share-overlay"><img className="share-big" src={HERO_PICTURES[2]} alt="" />
          <div className="share-bar"><span className="share-name"><Icon name="share" />Deniz</span><button><Icon name="fullScreen" /></button><button><Icon name="close" /></button></div>
        </div>
      );
    default:
      return null;
  }
}

function Screen({ view }: { view: View }) {
  switch (view) {
    case 'home': return <Home />;
    case 'dm': return <Dm />;
    case 'base': return <Base />;
    default: return <Room />;
  }
}

export function Gallery({ view }: { view: View }) {
  useUiZoom();
  useAccent();
  if (view === 'welcome') return <Welcome />;
  return (
    <Frame
      over={
        <>
          {view === 'dialogs' && <Dialogs />}
          {view === 'settings' && <Settings accents={ACCENTS} backgrounds={BACKGROUNDS} />}
          <Overlay view={view} />
        </>
      }
    >
      <Screen view={view} />
    </Frame>
  );
}
