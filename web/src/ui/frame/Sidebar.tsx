import type { MouseEvent } from 'react';
import type { SavedRoom } from '../../account/roomList';
import { APP_VERSION } from '../../config';
import { Icon } from '../look/Icon';
import type { PeerRow } from '../../room/peers/peerRows';
import type { MenuSource } from '../common';
import { MemberRow } from './MemberRow';
import { shortText, shownIdentifier, TITLE_SHOWN } from '../common/peerText';
import './frame.css';
import { buttonKeys } from '../common/buttonKeys';
import { useText } from '../common/textContext';

export interface SidebarProps {
  rooms: readonly SavedRoom[];
  activeCode: string | null;
  inRoom: boolean;
  busy: boolean;
  onSelect: (room: SavedRoom) => void;
  onRemove: (code: string) => void;
  onAdd: () => void;
  peers: readonly PeerRow[];
  onVolume: (identity: string, volume: number) => void;
  onPeerMenu: (anchor: MenuSource, peer: PeerRow) => void;
  onPeerDm: (peer: PeerRow) => void;
  onRoomMenu: (anchor: MenuSource, room: SavedRoom) => void;
  onSectionMenu: (anchor: MenuSource, section: string) => void;
  onReport: () => void;
}

/** The left column: the saved rooms, the open room's members under it, and the foot. */
export function Sidebar(props: SidebarProps) {
  const { rooms, onAdd, onSectionMenu, onReport } = props;
  const t = useText();
  return (
    <aside className="sidebar">
      <div
        className="side-section"
        onContextMenu={(e) => {
          e.preventDefault();
          onSectionMenu(e, 'rooms');
        }}
      >
        <div className="side-head">
          <span>{t.savedRooms}</span>
          {rooms.length > 0 && <b className="count">{rooms.length}</b>}
          <button type="button" className="side-add" title={t.openRoom} onClick={() => onAdd()}>
            <Icon name="add" />
          </button>
        </div>
        {rooms.length === 0 && <div className="side-empty">{t.noRooms}</div>}
        <div className="channels">
          {rooms.map((room) => (
            <SavedRoomEntry key={room.room} room={room} {...props} />
          ))}
        </div>
      </div>
      <div className="side-foot">
        <div className="side-copy">Oskerfell · v{APP_VERSION}</div>
        <button type="button" className="side-bug" title={t.reportBug} aria-label={t.reportBug} onClick={() => onReport()}>
          <Icon name="bug" />
        </button>
      </div>
    </aside>
  );
}

function SavedRoomEntry({ room, activeCode, inRoom, busy, onSelect, onRemove, onRoomMenu, peers, onVolume, onPeerMenu, onPeerDm }: SidebarProps & { room: SavedRoom }) {
  const t = useText();
  const active = inRoom && room.room === activeCode;
  const select = () => {
    if (!busy) onSelect(room);
  };
  const menu = (e: MouseEvent) => {
    e.preventDefault();
    e.stopPropagation();
    onRoomMenu(e, room);
  };
  return (
    <div className="channel-wrap">
      <div
        className={active ? 'channel' : 'channel idle'}
        role="button"
        tabIndex={0}
        title={`${room.room}-${room.secret}`}
        onClick={select}
        onKeyDown={buttonKeys(select)}
        onContextMenu={menu}
      >
        <span className="ch-icon">
          <Icon name="headphones" />
        </span>
        <span className="ch-text">
          <bdi className="ch-title">{shortText(room.title, TITLE_SHOWN)}</bdi>
          <span className="ch-code">{shownIdentifier(room.room)}</span>
        </span>
        {active ? (
          <i className="dot" />
        ) : (
          <button
            type="button"
            className="ch-remove"
            title={t.forget}
            onClick={(e) => {
              e.stopPropagation();
              onRemove(room.room);
            }}
          >
            ×
          </button>
        )}
      </div>
      {active && peers.length > 0 && (
        <ul className="members">
          {peers.map((p) => (
            <MemberRow key={p.identity} p={p} onVolume={onVolume} onMenu={onPeerMenu} onDm={onPeerDm} />
          ))}
        </ul>
      )}
    </div>
  );
}
