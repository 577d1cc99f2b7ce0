import { useEffect, useRef, useState } from 'react';
import { browserStorage, type KeyValueStore } from '../../api/storage';
import './chat.css';
import { EMOJI_SETS, emojiItems } from './emojiData';
import { readRecent, storeRecent, withPick } from './recentEmoji';

const RECENT = 'recent';

export interface EmojiPickerProps {
  onPick: (emoji: string) => void;
  onClose: () => void;
  /** Where the recent list is kept; the page's local storage by default. */
  store?: KeyValueStore;
}

/** The emoji grid above the emoji button; it stays open for further picks. */
export function EmojiPicker({ onPick, onClose, store = browserStorage('localStorage') }: EmojiPickerProps) {
  const [shown, setShown] = useState('smileys');
  const [recent, setRecent] = useState(() => readRecent(store));
  const box = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    // The picker sits in the emoji button's anchor: a press on the button is the button's own
    // toggle, which closes the picker without opening it again.
    const onPress = (e: MouseEvent) => {
      const anchor = box.current?.parentElement ?? box.current;
      if (!(e.target instanceof Node && anchor?.contains(e.target))) close.current();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') close.current();
    };
    document.addEventListener('mousedown', onPress);
    window.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onPress);
      window.removeEventListener('keydown', onKey);
    };
  }, []);

  const pick = (emoji: string) => {
    const next = withPick(recent, emoji);
    setRecent(next);
    storeRecent(store, next);
    onPick(emoji);
  };
  const set = EMOJI_SETS.find((s) => s.id === shown);
  const items = set ? emojiItems(set) : recent;

  return (
    <div className="emoji-picker" ref={box}>
      <div className="emoji-tabs">
        {recent.length > 0 ? (
          <button type="button" title="Recent" className={shown === RECENT ? 'on' : undefined} onClick={() => setShown(RECENT)}>
            🕘
          </button>
        ) : null}
        {EMOJI_SETS.map((s) => (
          <button key={s.id} type="button" className={shown === s.id ? 'on' : undefined} onClick={() => setShown(s.id)}>
            {s.icon}
          </button>
        ))}
      </div>
      <div className="emoji-grid">
        {items.map((emoji) => (
          <button key={emoji} type="button" onClick={() => pick(emoji)}>
            {emoji}
          </button>
        ))}
      </div>
    </div>
  );
}
