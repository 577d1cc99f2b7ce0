import { memo, useEffect, useRef } from 'react';
import type { ChatMessage } from '../../room/chat/messages';
import { MOTD_SHOWN, NAME_SHOWN, shortText, shownIdentifier } from '../common/peerText';
import { Icon } from '../look/Icon';
import { saveToDownloads } from '../media/saveToDownloads';
import { fetchesByItself, isShownImage } from './autoFetch';
import './chat.css';
import { messageTime, sizeText } from './format';
import { systemText } from './systemText';
import { useText } from '../common/textContext';

export interface ChatLineProps {
  m: ChatMessage;
  onToast: (text: string) => void;
  /** Shows a picture's address in the lightbox. */
  onOpen: (url: string) => void;
  /** Fetches a stored file by its line's key. */
  onLoad: (key: string) => void;
  /** Where a file is saved; the Downloads folder by default. */
  save?: typeof saveToDownloads;
}

const percent = (progress: number) => `${Math.round(progress * 100)}%`;

/**
 * One line of the room chat. Every text of it comes from peers and is shown as text. A line is
 * drawn again only when its message or a handler changes, not for each line added to the log.
 */
export const ChatLine = memo(function ChatLine({ m, onToast, onOpen, onLoad, save = saveToDownloads }: ChatLineProps) {
  const t = useText();
  const file = m.file;
  const fetched = useRef(false);
  const autoFetch = !!file && fetchesByItself(file);
  useEffect(() => {
    // Once per line: a failed fetch leaves the link for the user.
    if (!autoFetch || fetched.current) return;
    fetched.current = true;
    onLoad(m.key);
  }, [autoFetch, m.key, onLoad]);

  // Each peer's text is isolated: right-to-left text or its controls cannot move the name, the
  // text and the time around, and the name keeps its " :" on its line.
  const time = <span className="ts">{messageTime(m.ts)}</span>;
  const who = (
    <span className="who">
      <bdi className="who-name">{shortText(m.name, NAME_SHOWN)}</bdi> :
    </span>
  );

  if (m.system) {
    const { subject, event } = systemText(m.text, t);
    return (
      <div className="msg sys">
        <bdi>{shortText(subject, NAME_SHOWN)}</bdi> <bdi>{shortText(event, MOTD_SHOWN)}</bdi> {time}
      </div>
    );
  }
  if (!file && m.progress !== undefined) {
    return (
      <div className="msg">
        {who}
        <span className="filechip pending">
          <Icon name="attach" /> {t.sending}… {percent(m.progress)}
        </span>
      </div>
    );
  }
  if (!file) {
    return (
      <div className="msg">
        {who}
        <bdi className="text">{m.text}</bdi>
        {time}
      </div>
    );
  }

  const onSave = async () => {
    if (!file.bytes) return;
    try {
      await save(file.name, file.bytes, file.mime);
      onToast(t.saved);
    } catch (e) {
      console.error('saving the file failed', e);
    }
  };
  return (
    <div className="msg">
      {who}
      {time}
      {m.progress !== undefined ? (
        <span className="ts">
          {t.sending}… {percent(m.progress)}
        </span>
      ) : null}
      {isShownImage(file) ? (
        <img className="chat-img" src={file.url} alt={shownIdentifier(file.name)} onClick={() => onOpen(file.url!)} />
      ) : (
        <span className="filechip">
          <Icon name="attach" />
          <bdi className="fname" title={shownIdentifier(file.name)}>
            {shownIdentifier(file.name)}
          </bdi>
          {file.size !== undefined && <span className="fsize">{sizeText(file.size)}</span>}
        </span>
      )}
      <button type="button" className="link" disabled={file.loading} onClick={file.bytes ? onSave : () => onLoad(m.key)}>
        {file.loading ? '…' : file.bytes ? t.save : t.loadFile}
      </button>
    </div>
  );
});
