import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { fill } from '../../i18n';
import { useFocusHold } from '../common/focusHold';
import type { RoomSurface } from '../../room/useRoomController';
import { ShellPortal } from '../common';
import { Icon } from '../look/Icon';
import './room.css';
import { adminErrorKey, persistentDate } from './roomValues';
import { shownIdentifier } from '../common/peerText';
import { useText } from '../common/textContext';

export const MOTD_MAX = 200;

export interface RoomSettingsDialogProps {
  room: RoomSurface;
  onClose: () => void;
  onToast: (text: string) => void;
  /** After the room's persistence changed. */
  onChanged: () => void;
}

/** Persistence, message of the day and bans of the open room; the changes arrive through the room's info. */
export function RoomSettingsDialog({ room, onClose, onToast, onChanged }: RoomSettingsDialogProps) {
  const t = useText();
  const info = room.roomInfo;
  const persistent = info?.persistent === true;
  const owner = room.myRole === 'owner';
  const currentMotd = info?.motd ?? '';
  const [motd, setMotd] = useState(currentMotd);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (e.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);

  // Once, as the dialog opens: the message and the ban list as the service holds them now.
  const box = useRef<HTMLDivElement>(null);
  useFocusHold(box);
  const loadAtOpen = useRef(persistent ? room.loadAdminInfo : null);
  useEffect(() => {
    const load = loadAtOpen.current;
    loadAtOpen.current = null;
    void load?.();
  }, []);

  /** Runs one operation with the busy flag; a code shows its text, success `done`. */
  const run = async (operation: () => Promise<string | null>, done: () => void) => {
    setBusy(true);
    const code = await operation();
    setBusy(false);
    if (code) onToast(t[adminErrorKey(code)]);
    else done();
  };

  const toggle = () => {
    if (busy) return;
    const was = persistent;
    void run(() => room.setPersistent(!was), () => {
      onToast(was ? t.persistentOff : t.persistentOn);
      onChanged();
    });
  };
  const onSwitchKey = (e: KeyboardEvent) => {
    if (e.key !== 'Enter' && e.key !== ' ') return;
    e.preventDefault();
    toggle();
  };

  const trimmed = motd.trim();
  const banned = info?.banned ?? [];

  return (
    <ShellPortal>
      <div className="modal-backdrop" onClick={onClose}>
        <div ref={box} className="modal" role="dialog" aria-modal="true" onClick={(e) => e.stopPropagation()}>
          <button type="button" className="modal-x" title={t.close} onClick={onClose}>
            <Icon name="close" />
          </button>
          <h2>{t.roomSettings}</h2>
          <div className="acc-row">
            <div className="acc-text">
              <b>{t.persistentRoom}</b>
              <span>{persistent ? fill(t.persistentUntil, { d: persistentDate(info?.persistentUntil) }) : t.persistentHint}</span>
            </div>
            {owner ? (
              <span
                className={`switch${persistent ? ' on' : ''}${busy ? ' busy' : ''}`}
                role="switch"
                aria-checked={persistent}
                aria-label={t.persistentRoom}
                tabIndex={0}
                onClick={toggle}
                onKeyDown={onSwitchKey}
              />
            ) : (
              <span className="hint-line">{t.ownerOnly}</span>
            )}
          </div>
          <div className={persistent ? 'field' : 'field locked'}>
            <label htmlFor="room-motd">{t.motd}</label>
            <input
              id="room-motd"
              value={motd}
              maxLength={MOTD_MAX}
              placeholder={t.motdHint}
              disabled={!persistent}
              onChange={(e) => setMotd(e.target.value)}
            />
            {persistent && (
              <button
                type="button"
                className="btn sm motd-save"
                disabled={busy || trimmed === currentMotd}
                onClick={() => void run(() => room.setMotd(trimmed), () => onToast(t.motdSaved))}
              >
                {t.motdSave}
              </button>
            )}
          </div>
          <div className={persistent ? 'field' : 'field locked'}>
            <div className="label">{t.bannedTitle}</div>
            {!persistent ? (
              <small>{t.bannedPlusHint}</small>
            ) : banned.length === 0 ? (
              <small>{t.bannedNone}</small>
            ) : (
              <ul className="ban-list">
                {banned.map((entry) => (
                  <li key={entry}>
                    <code dir="ltr">{shownIdentifier(entry)}</code>
                    <button type="button" className="btn sm" onClick={() => void run(() => room.unban(entry), () => onToast(t.unbanned))}>
                      {t.unban}
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </div>
          <div className="modal-actions">
            <button type="button" className="btn" onClick={onClose}>
              {t.close}
            </button>
          </div>
        </div>
      </div>
    </ShellPortal>
  );
}
