import { useEffect, useRef, useState, type ChangeEvent } from 'react';
import type { RoomSurface } from '../../room/useRoomController';
import type { SoundEffects } from '../../voice/soundEffectsCore';
import { soundEffects } from '../../voice/soundEffects';
import { useBuiltInClips, useRoomClips } from '../../voice/useClips';
import { useKeepInside, type Edges } from '../common/keepInside';
import { windowRect } from '../common/windowRect';
import { Icon } from '../look/Icon';
import { CLIP_UPLOAD_MAX, clipLabel, uploadResultText } from './clipUpload';
import './media.css';
import { useText } from '../common/textContext';

export type EffectsRoom = Pick<RoomSurface, 'myRole' | 'playEffect' | 'uploadSfx' | 'deleteSfx'>;

export interface SoundEffectsMenuProps {
  room: EffectsRoom;
  onToast: (text: string) => void;
  /** The clip lists; the page's sound effects by default. */
  effects?: SoundEffects;
}

/** The content area the panel opens in (the window outside the application's frame). */
function contentArea(el: HTMLElement): Edges {
  const area = el.closest('main');
  return area ? windowRect(area) : { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight };
}

/** The control bar's effects: built-in clips, the room's own, and for staff their upload and removal. */
export function SoundEffectsMenu({ room, onToast, effects = soundEffects }: SoundEffectsMenuProps) {
  const t = useText();
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const chooser = useRef<HTMLInputElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  // Opened at its button's left; moved back so that it stays inside the content area.
  const shift = useKeepInside(panel, open, contentArea);
  const builtIn = useBuiltInClips(effects);
  const roomClips = useRoomClips(effects);
  const staff = room.myRole !== 'member';

  useEffect(() => {
    if (!open) return;
    // Clicks inside the menu stop at it; any that reaches the window is outside.
    const close = () => setOpen(false);
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') close();
    };
    window.addEventListener('click', close);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('click', close);
      window.removeEventListener('keydown', onKey);
    };
  }, [open]);

  const play = (id: string) => void room.playEffect(id).catch(() => {});
  const remove = async (id: string) => {
    if ((await room.deleteSfx(id)) !== null) onToast(t.errNetwork);
  };
  const upload = async (e: ChangeEvent<HTMLInputElement>) => {
    const field = e.currentTarget;
    const file = field.files?.[0];
    field.value = '';
    if (!file) return;
    if (file.size > CLIP_UPLOAD_MAX) {
      onToast(t.errTooBig);
      return;
    }
    setBusy(true);
    try {
      onToast(uploadResultText(t, await room.uploadSfx(file, clipLabel(file.name))));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="effects" onClick={(e) => e.stopPropagation()}>
      <button type="button" className={open ? 'btn compact on open' : 'btn compact'} title={t.effects} onClick={() => setOpen((o) => !o)}>
        <Icon name="effects" />
        <span className="lbl">{t.effects}</span>
        <Icon name="caret" className="caret-ic" />
      </button>
      {open ? (
        <div ref={panel} className="effects-panel" style={shift.dx || shift.dy ? { left: shift.dx, bottom: `calc(100% + 8px - ${shift.dy}px)` } : undefined}>
          {builtIn.map((clip) => (
            <button key={clip.id} type="button" className="btn sm" onClick={() => play(clip.id)}>
              {clip.label}
            </button>
          ))}
          <div className="effects-divider">{t.roomEffects}</div>
          {roomClips.map((clip) => (
            <div key={clip.id} className="room-clip">
              <button type="button" className="btn sm" onClick={() => play(clip.id)}>
                {clip.label}
              </button>
              {staff ? (
                <button type="button" className="clip-del" title={t.deleteEffect} onClick={() => void remove(clip.id)}>
                  ×
                </button>
              ) : null}
            </div>
          ))}
          {staff ? (
            <>
              <button type="button" className="btn sm upload" disabled={busy} onClick={() => chooser.current?.click()}>
                {busy ? '…' : `+ ${t.uploadEffect}`}
              </button>
              <input ref={chooser} type="file" accept="audio/mpeg,.mp3" hidden onChange={(e) => void upload(e)} />
            </>
          ) : (
            <div className="effects-note">{roomClips.length === 0 ? t.roomEffectsEmpty : ''}</div>
          )}
        </div>
      ) : null}
    </div>
  );
}
