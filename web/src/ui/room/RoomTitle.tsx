import { useRef, useState, type KeyboardEvent } from 'react';
import type { RoomSurface } from '../../room/useRoomController';
import { Icon } from '../look/Icon';
import { shortText, TITLE_SHOWN } from '../common/peerText';
import './room.css';
import { useText } from '../common/textContext';

export const TITLE_MAX = 40;

export interface RoomTitleProps {
  room: RoomSurface;
  onToast: (text: string) => void;
}

/** The room's title; owners and admins rename it in place. */
export function RoomTitle({ room, onToast }: RoomTitleProps) {
  const t = useText();
  const [edited, setEdited] = useState<string | null>(null);
  // Enter ends the editing and then the input loses the focus: only the first end counts.
  const editing = useRef(false);
  const staff = room.myRole !== 'member';

  const start = () => {
    editing.current = true;
    setEdited(room.title);
  };

  const finish = (commit: boolean, text: string) => {
    if (!editing.current) return;
    editing.current = false;
    setEdited(null);
    const title = text.trim();
    if (!commit || !title || title === room.title) return;
    void room.rename(title).then((code) => {
      if (code) onToast(code === 'forbidden' ? t.errForbidden : t.errNetwork);
    });
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') finish(true, e.currentTarget.value);
    else if (e.key === 'Escape') finish(false, '');
  };

  if (edited !== null) {
    return (
      <input
        className="title-edit"
        value={edited}
        maxLength={TITLE_MAX}
        title={t.renameHint}
        autoFocus
        onFocus={(e) => e.currentTarget.select()}
        onChange={(e) => setEdited(e.target.value)}
        onKeyDown={onKeyDown}
        onBlur={(e) => finish(true, e.currentTarget.value)}
      />
    );
  }
  const title = room.title ? shortText(room.title, TITLE_SHOWN) : t.gameRoom;
  return (
    <>
      {/* A title cut at the head's width is read whole in its tooltip. */}
      <h1 dir="auto" title={title}>
        {title}
      </h1>
      {staff && (
        <button type="button" className="icon-only" title={t.rename} onClick={start}>
          <Icon name="rename" />
        </button>
      )}
    </>
  );
}
