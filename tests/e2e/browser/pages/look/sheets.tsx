import { Icon } from '../../../../../web/src/ui/look/Icon';
import { HERO_PICTURES } from '../../../../../web/src/ui/look/pictures';
import type { Accent, Background } from '../../../../../web/src/ui/look/tints';

/** Every shared base element, in each of its states. */
export function Base() {
  return (
    <div className="card" style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
      <div style={{ display: 'flex', gap: 8, flexWrap: 'wrap' }}>
        <button className="btn">Plain</button>
        <button className="btn on"><Icon name="mic" />On</button>
        <button className="btn danger">Delete</button>
        <button className="btn danger-soft"><Icon name="mic" off />Muted</button>
        <button className="btn sm">Small</button>
        <button className="btn listening">Press a key…</button>
        <button className="btn" disabled>Disabled</button>
        <button className="icon-only"><Icon name="settings" /></button>
        <button className="link">A link</button>
        <button className="danger-link">Remove</button>
        <span className="kbd">Ctrl</span><span className="kbd">F9</span>
      </div>
      <div style={{ display: 'flex', gap: 8 }}><button className="btn primary">Primary</button><button className="btn ghost"><Icon name="add" />Ghost</button></div>
      <div style={{ display: 'flex', gap: 14, alignItems: 'center', flexWrap: 'wrap' }}>
        <span className="check" /><span className="check on" />
        <span className="switch" /><span className="switch on" /><span className="switch on busy" />
        <div className="seg"><button className="on">Dark</button><button>Light</button></div>
        <div className="tabs" style={{ width: 240 }}><button className="on">Sign in</button><button>Register</button></div>
        <div className="meter"><i className="on" style={{ height: 8 }} /><i className="on" style={{ height: 12 }} /><i /><i /></div>
      </div>
      <div style={{ display: 'flex', gap: 8, alignItems: 'center', flexWrap: 'wrap' }}>
        <span className="badge">Badge</span><span className="badge ic"><Icon name="people" />4 here</span>
        <span className="badge e2ee ic"><Icon name="encryption" />Encrypted</span><span className="badge mod">mod</span>
        <span className="badge share ic"><Icon name="share" />sharing</span><span className="badge persistent">PERSISTENT</span>
        <span className="role owner">owner</span><span className="role admin">admin</span>
        <span className="av">AK</span><span className="av sm">DE</span><span className="av"><img src={HERO_PICTURES[0]} alt="" /></span>
        <span className="avatar-lg">MA</span><span className="avatar-lg guest">G</span>
      </div>
      <div style={{ display: 'flex', gap: 16, alignItems: 'center', flexWrap: 'wrap' }}>
        <span className="v ok">good</span><span className="v warn">fair</span><span className="v bad">poor</span><span className="v dim">dim</span><span className="v ic"><Icon name="ping" />icon</span>
        <span className="hint">A hint.</span><span className="error">An error.</span><span className="mono">MONO 42</span>
      </div>
      <div className="field-row">
        <div className="field"><label>Name</label><input defaultValue="Arda" /><small>Shown to others.</small></div>
        <div className="field locked"><label>E-mail</label><input defaultValue="arda@example.org" disabled /></div>
      </div>
      <div style={{ display: 'flex', gap: 12, alignItems: 'flex-start' }}>
        <div className="select open"><button className="select-btn open"><span>Default microphone</span><Icon name="caret" /></button>
          <div className="menu select-menu"><button className="on">Default microphone</button><button>USB headset</button><button>Webcam microphone</button></div>
        </div>
        <div className="select"><button className="select-btn"><span>Speakers</span><Icon name="caret" /></button></div>
        <div className="swatches">{['#c6e24b', '#8b7bff', '#f5a524'].map((c, i) => <button key={c} className={i === 0 ? 'swatch on' : 'swatch'} style={{ ['--sw' as string]: c }} />)}</div>
      </div>
    </div>
  );
}

/** Dialogs, menus and the other layers over the frame. */
export function Dialogs() {
  return (
    <>
      <div className="menu ctx" style={{ left: 40, top: 90 }}>
        <div className="ctx-title">Deniz Yılmaz, a rather long name</div>
        <button>Copy</button><button>Mention</button><div className="menu-sep" /><button className="danger">Kick</button>
      </div>
      <div style={{ position: 'fixed', left: 300, bottom: 120, zIndex: 9 }}>
        <div className="menu up invite-menu" style={{ position: 'absolute' }}>
          <div className="menu-title">Invite a friend</div>
          <button><span className="av">MA</span><span>Maya</span><small>online</small></button>
          <button><span className="av">OS</span><span>Osman</span><small>in a room</small></button>
        </div>
      </div>
      <div className="emoji-picker" style={{ left: 'auto', right: 260, bottom: 80, position: 'fixed' }}>
        <div className="emoji-tabs"><button className="on">😀</button><button>🐱</button><button>🍕</button></div>
        <div className="emoji-grid">{[...'😀😃😄😁😆😅😂🤣😊😇🙂🙃😉😌😍🥰😘😗'].map((e, i) => <button key={i}>{e}</button>)}</div>
      </div>
      <div className="modal-backdrop">
        <div className="modal">
          <button className="modal-x"><Icon name="close" /></button>
          <h2>Room administration</h2>
          <div className="acc-row"><div className="acc-text"><span>Persistent room</span><span>Keeps the room open when everyone leaves.</span></div><div className="acc-actions"><span className="switch on" /></div></div>
          <ul className="ban-list"><li><code>c-8f2k1m0q9z7x</code><button className="danger-link">Unban</button></li><li><code>c-1a2b3c4d5e6f</code><button className="danger-link">Unban</button></li></ul>
          <div className="handle-row" style={{ marginTop: 12 }}><span>@</span><input defaultValue="maya" /></div>
          <div className="modal-actions"><button className="btn sm">Close</button><button className="btn sm danger">End room</button></div>
          <div className="modal confirm" style={{ marginTop: 16, boxShadow: 'none', border: '1px solid var(--border)' }}>
            <p>Remove Deniz from this room?</p>
            <div className="modal-actions"><button className="btn sm">Cancel</button><button className="btn sm danger">Remove</button></div>
          </div>
          <div className="modal-actions center"><button className="btn">OK</button></div>
        </div>
        <div className="modal crop-modal" style={{ marginLeft: 16 }}>
          <h2>Crop photo</h2>
          <div className="crop-frame"><img src={HERO_PICTURES[0]} alt="" style={{ left: -120, top: 0, height: 256 }} /><div className="crop-mask" /></div>
          <div className="crop-zoom">Zoom<input type="range" defaultValue={30} /></div>
        </div>
      </div>
    </>
  );
}

/** The settings dialog with each kind of row. */
export function Settings({ accents, backgrounds }: { accents: readonly Accent[]; backgrounds: readonly Background[] }) {
  return (
    <div className="modal-backdrop">
      <div className="modal settings">
        <div className="set-head"><h2>Settings</h2><button className="modal-x"><Icon name="close" /></button></div>
        <div className="set-body">
          <div className="set-section"><h3>Appearance</h3><div className="set-card">
            <div className="set-row"><div className="set-label"><span><Icon name="settings" />Theme</span></div><div className="seg"><button className="on">Dark</button><button>Light</button></div></div>
            <div className="set-row"><div className="set-label"><span><Icon name="effects" />Accent</span></div><div className="swatches">{accents.map((a, i) => <button key={a.id} className={i === 1 ? 'swatch on' : 'swatch'} style={{ ['--sw' as string]: a.color }} />)}</div></div>
            <div className="set-row"><div className="set-label"><span><Icon name="room" />Background</span></div><div className="swatches">{backgrounds.map((b, i) => <button key={b.id} className={i === 0 ? 'swatch dark on' : 'swatch dark'} style={{ ['--sw' as string]: b.color }} />)}</div></div>
          </div></div>
          <div className="set-section"><h3>Voice</h3><div className="set-card">
            <div className="set-row"><div className="set-label"><span><Icon name="mic" />Microphone</span><small>Used when you join a room</small></div><div className="select"><button className="select-btn"><span>Default microphone</span><Icon name="caret" /></button></div></div>
            <div className="set-row"><div className="set-label"><span><Icon name="pushToTalk" />Push to talk key</span></div><button className="btn set-kbd">F9</button></div>
            <div className="set-row gate-row"><div className="set-label"><span><Icon name="noise" />Noise gate</span><small>Silence below the mark</small></div>
              <div className="gate-ctl"><div className="gate-meter open"><i style={{ width: '58%' }} /><b style={{ left: '40%' }} /></div><div className="gate-slider"><input type="range" defaultValue={40} /><span className="gate-off">off</span></div></div></div>
            <div className="set-row"><div className="set-label"><span><Icon name="headphones" />Version</span></div><span className="set-value">0.1.63</span></div>
          </div></div>
          <div className="set-section"><h3>Account</h3><div className="set-card">
            <div className="account-card"><span className="avatar-lg">AK</span><div><b>Arda Kaya</b><small>@arda</small></div></div>
            <div className="set-row"><div className="acc-inline"><span className="acc-value">arda@example.org</span><button className="link">Change</button></div><span className="set-note">Verified</span></div>
          </div></div>
        </div>
      </div>
    </div>
  );
}
