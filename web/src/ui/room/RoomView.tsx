import { useEffect, useRef, useState } from 'react';
import type { PeerRow } from '../../room/peers/peerRows';
import type { RoomSurface } from '../../room/useRoomController';
import type { Friend } from '../../social/friendLists';
import type { SoundEffects } from '../../voice/soundEffectsCore';
import type { MenuSource } from '../common';
import { Icon } from '../look/Icon';
import { watchMainWidth } from '../look/mainWidth';
import './room.css';
import { ShareStage } from '../media';
import { ChatPanel } from '../chat';
import { ControlBar } from './ControlBar';
import { copyInvite, type CopyWhat } from './copyInvite';
import { InviteAnchor } from './InviteAnchor';
import { RoomSettingsDialog } from './RoomSettingsDialog';
import { RoomStatsTable } from './RoomStatsTable';
import { RoomTitle } from './RoomTitle';
import { roomSize } from './roomValues';
import { useText } from '../common/textContext';
import { textOrKey } from '../../i18n';

export interface RoomViewProps {
  room: RoomSurface;
  /** The size shown when the room reports none. */
  max: number;
  onToast: (text: string) => void;
  friends: readonly Friend[] | null;
  onInviteFriend: (friend: Friend) => void;
  onPeerMenu: (anchor: MenuSource, peer: PeerRow) => void;
  onRoomChanged: () => void;
  /** The effects menu's clip lists; the page's sound effects by default. */
  effects?: SoundEffects;
}

/** The open voice room: head, invite strip, statistics, shares and chat, control bar. */
export function RoomView({ room, max, onToast, friends, onInviteFriend, onPeerMenu, onRoomChanged, effects }: RoomViewProps) {
  const t = useText();
  const [settingsOpen, setSettingsOpen] = useState(false);
  const section = useRef<HTMLElement>(null);
  // The control bar narrows with the main area; the window's engine has no container queries.
  useEffect(() => {
    const main = section.current?.closest('main');
    return main ? watchMainWidth(main) : undefined;
  }, []);

  const info = room.roomInfo;
  const size = roomSize(info?.max, max);
  const staff = room.myRole !== 'member';
  const copy = (what: CopyWhat) => void copyInvite(what, room.inviteCode, t, onToast);

  return (
    <section className="room" ref={section}>
      <div className="room-head">
        <RoomTitle room={room} onToast={onToast} />
        <span className="badge ic people">
          <Icon name="people" />
          {/* "1 / 6 people", but "1 person" alone. */}
          {size > 0 ? `${room.peers.length} / ${size}` : room.peers.length} {size <= 0 && room.peers.length === 1 ? t.person : t.people}
        </span>
        {/* The room shows while connected or reconnecting; the tooltip of the top bar's tab is no place for the latter. */}
        {room.status === 'reconnecting' && (
          <span className="badge ic room-status" role="status">
            <i className="status-dot warn" />
            {t.reconnecting}
          </span>
        )}
        {info?.persistent && (
          <span className="badge persistent" title={t.persistentRoom}>
            {t.persistentRoom}
          </span>
        )}
        {room.encrypted && (
          <span className="badge e2ee" title={t.e2ee}>
            <Icon name="encryption" /> {t.e2eeShort}
          </span>
        )}
        <InviteAnchor friends={friends} onInviteFriend={onInviteFriend} onCopyLink={() => copy('link')} />
        {staff && (
          <button type="button" className="icon-only" title={t.roomSettings} onClick={() => setSettingsOpen(true)}>
            <Icon name="settings" />
          </button>
        )}
      </div>
      {room.error && (
        <div className="error room-error" role="alert">
          {textOrKey(t, room.error)}
        </div>
      )}
      <div className="invite">
        <span className="invite-ic">
          <Icon name="link" />
        </span>
        <div className="invite-text">
          <b>{t.yourInvite}</b>
          <p>{t.inviteText}</p>
        </div>
        <div className="invite-right">
          <span className="invite-code">
            {room.inviteCode}
            <button type="button" className="icon-only" title={t.copyCode} onClick={() => copy('code')}>
              <Icon name="copy" />
            </button>
          </span>
          <button type="button" className="btn primary copy-link" onClick={() => copy('link')}>
            <Icon name="link" />
            {t.copyLink}
          </button>
          <button type="button" className="btn copy-code" onClick={() => copy('code')}>
            <Icon name="copy" />
            {t.copyCode}
          </button>
        </div>
      </div>
      <RoomStatsTable room={room} onPeerMenu={onPeerMenu} />
      <div className={room.shares.length > 0 ? 'room-body staged' : 'room-body'}>
        {room.shares.length > 0 && <ShareStage shares={room.shares} />}
        <ChatPanel room={room} onToast={onToast} />
      </div>
      <ControlBar room={room} onToast={onToast} effects={effects} />
      {settingsOpen && (
        <RoomSettingsDialog room={room} onClose={() => setSettingsOpen(false)} onToast={onToast} onChanged={onRoomChanged} />
      )}
    </section>
  );
}
