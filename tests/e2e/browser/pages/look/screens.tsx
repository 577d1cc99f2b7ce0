import { Icon } from '../../../../../web/src/ui/look/Icon';
import { HERO_PICTURES } from '../../../../../web/src/ui/look/pictures';

export function Room() {
  return (
    <>
      <div className="room-head">
        <h1>Lounge</h1>
        <span className="badge persistent">PERSISTENT</span>
        <input className="title-edit" defaultValue="Lounge" />
        <div className="invite-anchor">
          <button className="btn primary invite-btn"><Icon name="invite" />Invite<Icon name="caret" className="caret-ic" /></button>
        </div>
      </div>
      <div className="invite">
        <span className="invite-ic"><Icon name="link" /></span>
        <div className="invite-text"><b>Invite people</b><p>Anyone with the code can join while the room is open.</p></div>
        <div className="invite-right">
          <span className="invite-code">K7QX-92MD<button className="icon-only"><Icon name="copy" /></button></span>
          <button className="btn"><Icon name="link" />Copy link</button>
        </div>
      </div>
      <div className="stats-card">
        <table className="stats">
          <thead><tr><th>Name</th><th><Icon name="ping" />Ping</th><th><Icon name="loss" />Loss</th><th><Icon name="jitter" />Jitter</th><th className="actions">Actions</th></tr></thead>
          <tbody>
            <tr className="speaking"><td className="name"><div><span className="av sm">AK</span><span className="nm">Arda</span><span className="you">(you)</span><span className="role owner">owner</span></div></td><td><span className="v ok">24 ms</span></td><td><span className="v warn">3.1%</span></td><td><span className="v bad">48 ms</span></td><td className="actions"><button className="icon-only"><Icon name="more" /></button></td></tr>
            <tr><td className="name"><div><span className="av sm">DE</span><span className="nm">Deniz</span><span className="role admin">admin</span></div></td><td><span className="v dim">—</span></td><td><span className="v ic"><Icon name="encryption" />sealed</span></td><td><span className="v">9 ms</span></td><td className="actions"><button className="icon-only"><Icon name="speaker" /></button></td></tr>
          </tbody>
        </table>
      </div>
      <button className="stats-toggle open">Show 2 others<Icon name="caret" /></button>
      <div className="room-body">
        <div className="share-stage n2">
          <div className="share-tile"><img src={HERO_PICTURES[0]} alt="" style={{ width: '100%', height: '100%', objectFit: 'contain' }} /><span className="share-name"><Icon name="share" />Deniz</span></div>
          <div className="share-tile"><span className="share-name"><Icon name="share" />You</span></div>
        </div>
        <div className="chat">
          <h3><span className="chat-title"><span className="chat-ic"><Icon name="chat" /></span>Room chat</span><span className="e2ee"><Icon name="encryption" />E2EE</span></h3>
          <div className="log">
            <div className="msg sys">Deniz · joined</div>
            <div className="msg"><span className="who">Deniz</span>Evening all 👋 did everyone get the board?<span className="ts">20:14</span></div>
            <div className="msg"><span className="who">Arda</span><span className="filechip"><Icon name="attach" /><span className="fname">board-game-rules-final-v3.pdf</span><span className="fsize">1.2 MB</span></span><button className="link">Save</button><span className="ts">20:15</span></div>
            <div className="msg"><span className="who">Maya</span><span className="filechip pending"><Icon name="attach" /><span className="fname">photo.jpg</span><span className="fsize">loading…</span></span><span className="ts">20:16</span><img className="chat-img" src={HERO_PICTURES[1]} alt="" style={{ maxHeight: 90 }} /></div>
          </div>
          <form>
            <div className="emoji-anchor"><button type="button" className="icon-btn"><Icon name="emoji" /></button></div>
            <button type="button" className="icon-btn"><Icon name="attach" /></button>
            <input placeholder="Message the room" />
            <button type="button" className="send"><Icon name="send" />Send</button>
          </form>
          <div className="chat-hint">Files up to 10 MB, sealed for this room.</div>
        </div>
      </div>
      <div className="controls">
        <div className="ctl-split">
          <button className="btn on compact"><Icon name="mic" /><span className="lbl">Microphone</span></button>
          <button className="btn caret"><Icon name="caret" /></button>
        </div>
        <div className="ctl-split">
          <button className="btn compact"><Icon name="headphones" off /><span className="lbl">Deafened</span></button>
          <button className="btn caret"><Icon name="caret" /></button>
        </div>
        <button className="btn compact"><Icon name="pushToTalk" /><span className="lbl">Push to talk</span></button>
        <button className="btn on compact"><Icon name="noise" /><span className="lbl">Noise</span></button>
        <span className="ctl-sep" />
        <div className="effects">
          <button className="btn compact"><Icon name="effects" /><span className="lbl">Effects</span></button>
          <div className="effects-panel">
            <button className="btn sm">Airhorn</button>
            <button className="btn sm">Drum roll, a longer name that wraps</button>
            <button className="btn sm">Applause</button>
            <div className="effects-divider">Room clips</div>
            <div className="room-clip"><button className="btn sm">Laugh</button><button className="clip-del">×</button></div>
            <div className="room-clip"><button className="btn sm">Bell</button><button className="clip-del">×</button></div>
            <button className="btn sm upload"><Icon name="add" />Upload a clip</button>
            <div className="effects-note">Clips play for everyone in the room.</div>
          </div>
        </div>
        <button className="btn compact"><Icon name="share" /><span className="lbl">Share screen</span></button>
        <span className="spacer" />
        <button className="btn danger-soft"><Icon name="leave" /><span className="lbl">Leave</span></button>
      </div>
    </>
  );
}

export function Home() {
  return (
    <div className="home">
      <div className="home-head"><div><h1>Good evening, Arda</h1><p>Open a room or join one with a code.</p></div>
        <div style={{ position: 'relative' }}>
          <button className="btn sm">Menu<Icon name="caret" /></button>
          <div className="menu">
            <div className="menu-title">Account</div>
            <button className="on">Available</button>
            <button>Edit profile</button>
            <div className="menu-note">Signed in as arda@example.org</div>
            <div className="menu-sep" />
            <button disabled>Change e-mail</button>
            <button className="danger">Sign out</button>
          </div>
        </div>
      </div>
      <div className="home-cards four">
        <div className="action-card"><span className="ac-icon"><Icon name="room" /></span><h3>Open a room</h3><p>Start a new room and invite people.</p><button className="btn primary">Open a room</button></div>
        <div className="action-card"><span className="ac-icon"><Icon name="link" /></span><h3>Join by code</h3><div className="field" style={{ margin: 0 }}><input className="code" defaultValue="K7QX-92MD" /></div><button className="btn">Join</button></div>
        <div className="card profile-card">
          <h2>Profile</h2>
          <div className="photo-row"><span className="avatar-lg">AK</span><div className="photo-text"><span>Your photo</span><span>JPEG or PNG, up to 12 MB</span></div><span className="pc-mail">arda@example.org</span></div>
          <div className="field"><label>Name</label><input className="invalid" defaultValue="" placeholder="Your name" /></div>
          <div className="hint-line">Your name is shown to people in your rooms.</div>
          <div className="pc-actions"><button className="btn sm">Save</button><button className="btn sm ghost">Cancel</button></div>
        </div>
        <div className="card">
          <h2>Microphone check</h2>
          <label className="mic-toggle"><span className="switch on" />Test my microphone</label>
          <div className="meter big"><i className="on" style={{ height: 10 }} /><i className="on" style={{ height: 16 }} /><i className="on" style={{ height: 22 }} /><i /><i /><i /></div>
          <div className="mic-result ok"><span className="ok-ic" />Your microphone works</div>
          <div className="mic-result warn">Very quiet: move closer</div>
        </div>
      </div>
    </div>
  );
}

export function Dm() {
  return (
    <div className="dm">
      <div className="dm-head"><span className="av">MA<span className="presence online" /></span><div className="dm-who"><span>Maya</span><span>online · in Lounge</span></div><button className="btn sm"><Icon name="share" />Share screen</button></div>
      <div className="dm-share"><div className="share-tile"><span className="share-name"><Icon name="share" />Maya</span></div></div>
      <div className="dm-log">
        <div className="dm-day">Yesterday</div>
        <div className="dm-msg"><div className="dm-bubble">{'Are you coming tonight?\nWe start at eight.'}</div><span className="dm-ts">19:02</span></div>
        <div className="dm-msg mine"><div className="dm-bubble">Yes! Bringing snacks 🍿</div><span className="dm-ts">19:04</span></div>
        <div className="dm-msg broken"><div className="dm-bubble">This message could not be opened.</div><span className="dm-ts">19:05</span></div>
        <div className="dm-sys"><Icon name="share" />Maya started sharing her screen</div>
      </div>
      <div className="dm-err">Could not send: no connection.</div>
      <form className="dm-compose"><input placeholder="Message Maya" /><button type="button" className="send"><Icon name="send" /></button></form>
    </div>
  );
}
