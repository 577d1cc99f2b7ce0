import { memo, useCallback, useEffect, useRef, useState, type DragEvent, type FormEvent } from 'react';
import type { ChatMessage } from '../../room/chat/messages';
import type { OutgoingFile } from '../../room/chat/roomChat';
import type { RoomSurface } from '../../room/useRoomController';
import { ShellPortal } from '../common';
import { useEscapeKey } from '../common/useEscapeKey';
import { Icon } from '../look/Icon';
import { ChatLine } from './ChatLine';
import { EmojiPicker } from './EmojiPicker';
import './chat.css';
import { LineParts } from './lineParts';
import { useText } from '../common/textContext';

const CHAT_INPUT_MAX = 1_000;

export type ChatRoom = Pick<RoomSurface, 'messages' | 'encrypted' | 'peers' | 'sendChat' | 'sendFile' | 'loadFile'>;

export interface ChatPanelProps {
  room: ChatRoom;
  onToast: (text: string) => void;
}

/** Text with the emoji in place of the selection, and where the caret goes after it. */
export function insertAt(text: string, emoji: string, start: number | null, end: number | null): { text: string; caret: number } {
  const from = start ?? text.length;
  const to = end ?? from;
  return { text: text.slice(0, from) + emoji + text.slice(to), caret: from + emoji.length };
}

interface LogLinesProps {
  messages: readonly ChatMessage[];
  onToast: (text: string) => void;
  onOpen: (url: string) => void;
  onLoad: (id: string) => void;
}

type PartProps = Omit<LogLinesProps, 'messages'> & { lines: readonly ChatMessage[] };

/**
 * A part of the log. The page lays out and paints only the parts in view (and the last one, where
 * lines come), so a long log costs a new line no more than a short one.
 */
const LogPartView = memo(
  function LogPartView({ lines, onToast, onOpen, onLoad }: PartProps) {
    return (
      <div className="log-part">
        {lines.map((m) => (
          <ChatLine key={m.key} m={m} onToast={onToast} onOpen={onOpen} onLoad={onLoad} />
        ))}
      </div>
    );
  },
  // The parts hand back the same array while a part's lines stay the same.
  (a, b) => a.onToast === b.onToast && a.onOpen === b.onOpen && a.onLoad === b.onLoad && a.lines === b.lines,
);

/** The lines of the log; the room screen draws itself for every level and statistic, this only for new messages. */
const LogLines = memo(function LogLines({ messages, ...props }: LogLinesProps) {
  const [parts] = useState(() => new LineParts());
  return parts.split(messages).map((part) => <LogPartView key={part.key} lines={part.lines} {...props} />);
});

/** How far above its bottom the log still counts as at the bottom, in its own pixels. */
const BOTTOM_SLACK = 24;

/** The room chat: its log, files by drop, paste or the chooser, emoji and the input row. */
export function ChatPanel({ room, onToast }: ChatPanelProps) {
  const t = useText();
  const [text, setText] = useState('');
  const [drag, setDrag] = useState(false);
  const [lightbox, setLightbox] = useState<string | null>(null);
  useEscapeKey(() => setLightbox(null), () => lightbox === null);
  const [picking, setPicking] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const chooser = useRef<HTMLInputElement>(null);
  const log = useRef<HTMLDivElement>(null);
  // Moving over the panel's children leaves and enters them; the drag ends when the count does.
  const depth = useRef(0);
  const { messages, sendChat, sendFile, loadFile } = room;
  const blocked = room.peers.find((p) => p.isLocal)?.canChat === false;

  // The log keeps to its bottom whenever its lines or its own size change (a new line, a picture
  // that loaded, a resized window), unless the reader scrolled up; a change of the messages brings
  // it back down. It moves once its lines are laid out for the frame, never forcing a layout of its
  // own for each change. Only the reader's own scrolling counts: the log's own move reaches the
  // scroll listener a frame later, when its lines may already have grown; and a move that comes
  // with a change of the log's size or of its lines' (a resized or zoomed window, parts taking
  // their heights as they come into view) is the engine's.
  const lines = useRef<HTMLDivElement>(null);
  const atBottom = useRef(true);
  const ownScroll = useRef<number | null>(null);
  const frame = useRef<number | null>(null);
  const seen = useRef({ height: 0, lines: 0 });
  /** Whether the log's height or its lines' changed since last seen. */
  const resizedSince = (el: HTMLElement) => {
    const now = { height: el.clientHeight, lines: el.scrollHeight };
    const changed = now.height !== seen.current.height || now.lines !== seen.current.lines;
    seen.current = now;
    return changed;
  };
  const toBottom = useCallback(() => {
    const el = log.current;
    if (!el || !atBottom.current) return;
    el.scrollTop = el.scrollHeight;
    ownScroll.current = el.scrollTop;
  }, []);

  useEffect(() => {
    atBottom.current = true;
    frame.current ??= requestAnimationFrame(() => {
      frame.current = null;
      toBottom();
    });
  }, [messages, toBottom]);

  useEffect(() => {
    const el = log.current;
    const content = lines.current;
    if (!el || !content) return;
    const onScroll = () => {
      if (ownScroll.current !== null && Math.abs(el.scrollTop - ownScroll.current) < 1) return;
      if (resizedSince(el)) return;
      ownScroll.current = null;
      atBottom.current = el.scrollHeight - el.scrollTop - el.clientHeight <= BOTTOM_SLACK;
    };
    el.addEventListener('scroll', onScroll);
    // Told after the page laid out, when the log's height is known without asking for it.
    const resized = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(() => {
      resizedSince(el);
      toBottom();
    });
    resized?.observe(el);
    resized?.observe(content);
    return () => {
      el.removeEventListener('scroll', onScroll);
      resized?.disconnect();
      if (frame.current !== null) cancelAnimationFrame(frame.current);
      frame.current = null;
    };
  }, [toBottom]);

  // Each list goes strictly one after another; another list runs its own sequence beside it.
  const sendFiles = async (files: readonly OutgoingFile[]) => {
    for (const file of files) {
      const result = await sendFile(file).catch(() => 'failed' as const);
      if (result === 'too_big') onToast(t.fileTooBig);
    }
  };
  const onLoad = useCallback((key: string) => void loadFile(key).catch(() => {}), [loadFile]);

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (blocked || !text.trim()) return;
    const typed = text;
    setText('');
    sendChat(typed).catch(() => {
      // The line did not go out: give the text back unless something new was typed since.
      setText((now) => (now === '' ? typed : now));
      onToast(t.errNetwork);
    });
  };

  const pickEmoji = (emoji: string) => {
    const field = input.current;
    const next = insertAt(text, emoji, field?.selectionStart ?? null, field?.selectionEnd ?? null);
    setText(next.text);
    requestAnimationFrame(() => {
      input.current?.focus();
      input.current?.setSelectionRange(next.caret, next.caret);
    });
  };

  const endDrag = () => {
    depth.current = 0;
    setDrag(false);
  };
  const dragHandlers = {
    onDragEnter: (e: DragEvent) => {
      e.preventDefault();
      depth.current += 1;
      setDrag(true);
    },
    onDragOver: (e: DragEvent) => {
      e.preventDefault();
      setDrag(true);
    },
    onDragLeave: () => {
      depth.current -= 1;
      if (depth.current <= 0) endDrag();
    },
    onDrop: (e: DragEvent) => {
      e.preventDefault();
      endDrag();
      const files = [...e.dataTransfer.files];
      if (files.length) void sendFiles(files);
    },
  };

  return (
    <div className={drag ? 'chat drag' : 'chat'} {...dragHandlers}>
      <h3>
        <span className="chat-title">
          <span className="chat-ic">
            <Icon name="chat" />
          </span>
          {t.chat}
        </span>
        {room.encrypted ? (
          <span className="e2ee" title={t.e2ee}>
            <Icon name="encryption" /> {t.e2eeShort}
          </span>
        ) : null}
      </h3>
      <div className="log" ref={log}>
        <div className="log-lines" ref={lines}>
          <LogLines messages={messages} onToast={onToast} onOpen={setLightbox} onLoad={onLoad} />
        </div>
      </div>
      {drag ? <div className="dropzone">{t.dropHere}</div> : null}
      <form onSubmit={submit}>
        <button type="button" className="btn sm icon-btn" title={t.attach} onClick={() => chooser.current?.click()}>
          <Icon name="attach" />
        </button>
        <input
          ref={chooser}
          type="file"
          multiple
          hidden
          onChange={(e) => {
            const files = [...(e.currentTarget.files ?? [])];
            // Cleared, so that the same file can be chosen again.
            e.currentTarget.value = '';
            if (files.length) void sendFiles(files);
          }}
        />
        <div className="emoji-anchor">
          <button type="button" className="btn sm icon-btn" title="Emoji" onClick={() => setPicking((open) => !open)}>
            <Icon name="emoji" />
          </button>
          {picking ? <EmojiPicker onPick={pickEmoji} onClose={() => setPicking(false)} /> : null}
        </div>
        <input
          ref={input}
          value={text}
          maxLength={CHAT_INPUT_MAX}
          disabled={blocked}
          placeholder={blocked ? t.chatBlocked : t.chatPlaceholder}
          onChange={(e) => setText(e.currentTarget.value)}
          onPaste={(e) => {
            const files = [...e.clipboardData.files];
            if (!files.length) return;
            e.preventDefault();
            void sendFiles(files);
          }}
        />
        <button type="submit" className="btn sm send" disabled={blocked || !text.trim()}>
          <Icon name="send" />
          {t.send}
        </button>
      </form>
      <div className="chat-hint">{t.pasteHint}</div>
      {lightbox ? (
        <ShellPortal>
          <div className="lightbox" onClick={() => setLightbox(null)}>
            <img src={lightbox} alt="" />
          </div>
        </ShellPortal>
      ) : null}
    </div>
  );
}
