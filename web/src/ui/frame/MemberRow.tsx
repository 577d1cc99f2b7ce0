import { memo, useRef, useState, type KeyboardEvent, type MouseEvent } from 'react';
import type { PeerRow } from '../../room/peers/peerRows';
import { Icon } from '../look/Icon';
import type { MenuSource } from '../common';
import './frame.css';
import { memberInitials } from './frameRules';
import { NAME_SHOWN, shortText } from '../common/peerText';
import { useText } from '../common/textContext';

export interface MemberRowProps {
  p: PeerRow;
  onVolume: (identity: string, volume: number) => void;
  onMenu: (anchor: MenuSource, peer: PeerRow) => void;
  onDm: (peer: PeerRow) => void;
}

const percent = (volume: number) => Math.round(volume * 100);

/**
 * One member of the open room: a click on another member opens its volume (for oneself alone), a
 * double click a conversation. Drawn again only when its own row or a handler changed, so a level
 * change of one member leaves the other rows alone.
 */
export const MemberRow = memo(function MemberRow({ p, onVolume, onMenu, onDm }: MemberRowProps) {
  const t = useText();
  const [open, setOpen] = useState(false);
  // What unmuting for oneself gives back; a member first drawn at 0 comes back at full volume.
  const restore = useRef(p.volume || 1);
  const other = !p.isLocal;
  const silenced = p.volume === 0;

  const menu = (e: MouseEvent) => {
    e.preventDefault();
    e.stopPropagation();
    onMenu(e, p);
  };
  const toggleMute = () => {
    if (silenced) {
      onVolume(p.identity, restore.current);
    } else {
      restore.current = p.volume;
      onVolume(p.identity, 0);
    }
  };

  // Reached by Tab like any button: Enter or Space opens the volume, the menu key or Shift+F10 the menu.
  const onKey = (e: KeyboardEvent) => {
    if (!other || e.target !== e.currentTarget || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault();
    setOpen((o) => !o);
  };

  const className = [p.speaking && 'speaking', open && other && 'open'].filter(Boolean).join(' ');
  return (
    <li className={className || undefined}>
      <div
        className="m-row"
        role={other ? 'button' : undefined}
        tabIndex={0}
        aria-expanded={other ? open : undefined}
        onKeyDown={onKey}
        title={other ? t.volumeFor : undefined}
        onClick={other ? () => setOpen((o) => !o) : undefined}
        onDoubleClick={other ? () => onDm(p) : undefined}
        onContextMenu={menu}
      >
        <span className={silenced ? 'm-ini muted' : 'm-ini'}>{p.avatar ? <img src={p.avatar} alt="" /> : memberInitials(p.name)}</span>
        <span className="m-name">
          <span className="m-label">
            <bdi className="m-nm" title={shortText(p.name, NAME_SHOWN)}>
              {shortText(p.name, NAME_SHOWN)}
            </bdi>
            {p.isLocal && <small> ({t.you})</small>}
          </span>
          {p.sharing && (
            <span className="badge share" title={t.sharing}>
              <Icon name="share" /> {t.sharing}
            </span>
          )}
          {!p.canSpeak && <span className="badge mod">{t.mutedByAdmin}</span>}
          {!p.canChat && <span className="badge mod">{t.chatBlockedTag}</span>}
        </span>
        {p.role !== 'member' && <span className={`role ${p.role}`}>{t[p.role]}</span>}
        {!p.micOn && <Icon name="mic" off size={13} className="m-flag" />}
        {p.deafened && <Icon name="headphones" off size={13} className="m-flag" />}
        {other && silenced && <Icon name="speaker" off size={13} className="m-flag" />}
      </div>
      {open && other && (
        <div className="m-vol" onClick={(e) => e.stopPropagation()}>
          <button
            type="button"
            className={silenced ? 'icon-only off' : 'icon-only'}
            title={silenced ? t.unmuteForMe : t.muteForMe}
            onClick={toggleMute}
          >
            <Icon name="speaker" off={silenced} />
          </button>
          <input
            type="range"
            min={0}
            max={100}
            step={5}
            value={percent(p.volume)}
            aria-label={t.volumeFor}
            onChange={(e) => onVolume(p.identity, Number(e.currentTarget.value) / 100)}
          />
          <span className="volval">{percent(p.volume)}%</span>
        </div>
      )}
    </li>
  );
});
