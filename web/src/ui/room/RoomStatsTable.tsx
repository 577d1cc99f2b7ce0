import { memo, useState, type MouseEvent } from 'react';
import { fill } from '../../i18n';
import type { PeerRow } from '../../room/peers/peerRows';
import type { RoomSurface } from '../../room/useRoomController';
import { windowRect, type MenuSource } from '../common';
import { Icon } from '../look/Icon';
import type { IconRole } from '../look/iconRoles';
import './room.css';
import { initials, toneOf, type TONE_BOUNDS } from './roomValues';
import { NAME_SHOWN, shortText } from '../common/peerText';
import { useText } from '../common/textContext';

export interface RoomStatsTableProps {
  room: RoomSurface;
  onPeerMenu: (anchor: MenuSource, peer: PeerRow) => void;
}

const UNMEASURED = '—';

function Measured({ column, icon, value, unit }: { column: keyof typeof TONE_BOUNDS; icon: IconRole; value: number | undefined; unit: string }) {
  const tone = toneOf(column, value);
  return (
    <span className={`v ${tone} ic`}>
      <Icon name={icon} />
      {tone === 'dim' ? UNMEASURED : `${value}${unit}`}
    </span>
  );
}

function MicCell({ peer }: { peer: PeerRow }) {
  const t = useText();
  if (!peer.canSpeak) {
    return <span className="v warn ic"><Icon name="mic" off />{t.mutedByAdmin}</span>;
  }
  return peer.micOn ? (
    <span className="v ok ic"><Icon name="mic" />{t.on}</span>
  ) : (
    <span className="v bad ic"><Icon name="mic" off />{t.off}</span>
  );
}

// Drawn again only when its own row changed: a statistics pass or a level change of one peer leaves the others alone.
const Row = memo(function Row({ peer, onPeerMenu, away }: { peer: PeerRow; onPeerMenu: RoomStatsTableProps['onPeerMenu']; away: boolean }) {
  const t = useText();
  const poor = away || peer.quality === 'poor' || peer.quality === 'lost';
  const onContextMenu = (e: MouseEvent) => {
    e.preventDefault();
    onPeerMenu(e, peer);
  };
  return (
    <tr className={peer.speaking ? 'speaking' : undefined} onContextMenu={onContextMenu}>
      <td className="name">
        <div>
          <span className="av">{peer.avatar ? <img src={peer.avatar} alt="" /> : initials(peer.name, '?')}</span>
          <bdi className="nm" title={shortText(peer.name, NAME_SHOWN)}>
            {shortText(peer.name, NAME_SHOWN)}
          </bdi>
          {/* The blank stays in the text (the name reads "Ada (you)"); the row's gap draws the space. */}
          {peer.isLocal && <span className="you">{` (${t.you})`}</span>}
          {peer.role !== 'member' && <span className={`role ${peer.role}`}>{t[peer.role]}</span>}
          {!peer.canSpeak && <span className="badge mod">{t.mutedByAdmin}</span>}
          {!peer.canChat && <span className="badge mod">{t.chatBlockedTag}</span>}
        </div>
      </td>
      <td><MicCell peer={peer} /></td>
      <td><Measured column="rtt" icon="ping" value={peer.rtt} unit=" ms" /></td>
      <td><Measured column="lossPct" icon="loss" value={peer.lossPct} unit="%" /></td>
      <td><Measured column="jitterMs" icon="jitter" value={peer.jitterMs} unit=" ms" /></td>
      <td>
        <span className={poor ? 'v warn' : 'v ok'}>
          {away ? t.reconnecting : poor ? t.poor : t.connected}
          {peer.encrypted && <Icon name="encryption" size={11} className="st-lock" />}
        </span>
      </td>
      <td className="actions">
        {/* The own row has no actions: its button stands disabled rather than do nothing. */}
        <button
          type="button"
          className="icon-only"
          title={t.actions}
          disabled={peer.isLocal}
          onClick={(e) => {
            e.stopPropagation();
            onPeerMenu(windowRect(e.currentTarget), peer);
          }}
        >
          <Icon name="more" />
        </button>
      </td>
    </tr>
  );
});

/** Each shown participant's connection; owners and admins may show everyone's. */
export function RoomStatsTable({ room, onPeerMenu }: RoomStatsTableProps) {
  const t = useText();
  const [all, setAll] = useState(false);
  const staff = room.myRole !== 'member';
  const others = Math.max(0, room.peers.length - 1);
  const shown = staff && all ? room.peers : room.peers.filter((p) => p.isLocal);
  // The rows stay from the room that dropped; while it is joined again nobody is connected.
  const away = room.status !== 'connected';
  return (
    <>
      <div className="stats-card">
        <table className="stats">
          <thead>
            <tr>
              <th>{t.nick}</th>
              <th>{t.mic}</th>
              <th>{t.ping}</th>
              <th>{t.loss}</th>
              <th>{t.jitter}</th>
              <th>{t.status}</th>
              <th className="actions th-actions">{t.actions}</th>
            </tr>
          </thead>
          <tbody>
            {shown.map((peer) => (
              <Row key={peer.identity} peer={peer} onPeerMenu={onPeerMenu} away={away} />
            ))}
          </tbody>
        </table>
      </div>
      {staff && others > 0 && (
        <button type="button" className={all ? 'stats-toggle open' : 'stats-toggle'} onClick={() => setAll(!all)}>
          {all ? t.onlyMe : fill(t.allPeers, { n: String(others) })}
          <Icon name="caret" />
        </button>
      )}
    </>
  );
}
