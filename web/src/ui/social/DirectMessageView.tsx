import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { fill, type TextKey } from '../../i18n';
import type { DecodedMessage } from '../../social/dmMessages';
import type { DmShareView } from '../../social/dmShare';
import type { Friend } from '../../social/friendLists';
import { Icon } from '../look/Icon';
import { withDayLines, timeText } from './dmLog';
import { Face } from './Face';
import { statusLine } from './friendText';
import { ShareStage } from '../media';
import { NAME_SHOWN, shortText } from '../common/peerText';
import './social.css';
import { useText } from '../common/textContext';

/** Longest text the composer takes. */
export const DM_MAX_LENGTH = 2000;

export interface DirectMessageViewProps {
  me: string;
  friend: Friend;
  messages: readonly DecodedMessage[];
  onSend: (text: string) => Promise<unknown>;
  onInvite: (() => void) | null;
  share: DmShareView;
  friendSharing: boolean;
  onShareStart: (friend: Friend) => void;
  onShareWatch: (friend: Friend) => void;
  onShareStop: (friend: Friend) => void;
}

/** The conversation with one friend: its log, the composer, the room invitation and the screen share. */
/** What a failed send says: no key, a refused session (the person has to sign in again), or no answer. */
function sendErrorKey(error: unknown): TextKey {
  const { code, status } = (error ?? {}) as { code?: unknown; status?: unknown };
  if (code === 'no_keys') return 'dmNoKey';
  return status === 401 ? 'errAccountRequired' : 'errNetwork';
}

export function DirectMessageView(props: DirectMessageViewProps) {
  const { me, friend, messages, onInvite, share, friendSharing } = props;
  const t = useText();
  // The draft and the error are kept for each friend while the view stays: a text typed for one
  // waits for that friend and is never sent to another.
  const [drafts, setDrafts] = useState<ReadonlyMap<string, string>>(() => new Map());
  const [errors, setErrors] = useState<ReadonlyMap<string, string>>(() => new Map());
  const [sending, setSending] = useState(false);
  const draft = drafts.get(friend.id) ?? '';
  const error = errors.get(friend.id) ?? null;
  const setDraft = (text: string, id = friend.id) => setDrafts((all) => new Map(all).set(id, text));
  const setError = (text: string | null, id = friend.id) =>
    setErrors((all) => {
      const next = new Map(all);
      if (text === null) next.delete(id);
      else next.set(id, text);
      return next;
    });
  const sendingNow = useRef(false);
  const log = useRef<HTMLDivElement>(null);
  const field = useRef<HTMLInputElement>(null);

  useLayoutEffect(() => {
    const el = log.current;
    if (el) el.scrollTop = el.scrollHeight;
  }, [messages.length, friend.id]);
  useEffect(() => field.current?.focus(), [friend.id]);

  async function send(): Promise<void> {
    const text = draft.trim();
    if (!text || sendingNow.current) return;
    const to = friend.id;
    sendingNow.current = true;
    setSending(true);
    setError(null);
    try {
      await props.onSend(text);
      setDraft('', to);
    } catch (e) {
      setError(t[sendErrorKey(e)], to);
    } finally {
      sendingNow.current = false;
      setSending(false);
      field.current?.focus();
    }
  }

  const session = share.session?.friendId === friend.id ? share.session : null;
  let shareButton = null;
  if (session) {
    shareButton = (
      <button type="button" className="btn sm danger-soft" onClick={() => props.onShareStop(friend)}>
        <Icon name="share" /> {session.role === 'share' ? t.shareStop : t.dmShareStopWatch}
      </button>
    );
  } else if (friendSharing) {
    shareButton = (
      <button type="button" className="btn sm on" onClick={() => props.onShareWatch(friend)}>
        <Icon name="share" /> {t.dmShareWatch}
      </button>
    );
  } else if (friend.online) {
    shareButton = (
      <button type="button" className="btn sm" title={t.dmShareHint} onClick={() => props.onShareStart(friend)}>
        <Icon name="share" /> {t.shareScreen}
      </button>
    );
  }

  // The outer section is the content area's screen; the conversation takes its free height.
  return (
    <section>
      <section className="dm">
        <div className="dm-head">
          <span className={friend.online ? 'av online' : 'av'}>
            <Face entry={friend} />
            <span className="presence" />
          </span>
          <div className="dm-who">
            <b>
              <bdi>{shortText(friend.displayName, NAME_SHOWN)}</bdi>
            </b>
            <span>{statusLine(t, friend)}</span>
          </div>
          <span className="badge e2ee" title={t.dmE2ee}>
            <Icon name="encryption" /> {t.e2eeShort}
          </span>
          {onInvite && friend.online && (
            <button type="button" className="btn sm" onClick={onInvite}>
              {t.inviteToRoom}
            </button>
          )}
          {shareButton}
        </div>
        {session && share.shares.length > 0 && (
          <div className="dm-share">
            <ShareStage shares={share.shares} />
          </div>
        )}
        <div className="dm-log" ref={log}>
          {messages.length === 0 ? (
            <div className="dm-empty">{t.dmEmpty}</div>
          ) : (
            withDayLines(messages).map((entry) => {
              if ('day' in entry) {
                return (
                  <div key={entry.key} className="dm-day">
                    {entry.day}
                  </div>
                );
              }
              const m = entry.message;
              if (m.marker) {
                return (
                  <div key={m.id} className="dm-sys">
                    <Icon name="share" /> {m.marker === 'share-start' ? t.dmShareStarted : t.dmShareEnded} · {timeText(m.ts)}
                  </div>
                );
              }
              return (
                <div key={m.id} className={`dm-msg${m.from === me ? ' mine' : ''}${m.broken ? ' broken' : ''}`}>
                  <div className="dm-bubble" dir="auto">
                    {m.broken ? t.dmBroken : m.text}
                  </div>
                  <span className="dm-ts">{timeText(m.ts)}</span>
                </div>
              );
            })
          )}
        </div>
        <form
          className="dm-compose"
          onSubmit={(e) => {
            e.preventDefault();
            void send();
          }}
        >
          <input
            ref={field}
            value={draft}
            maxLength={DM_MAX_LENGTH}
            placeholder={fill(t.dmPlaceholder, { n: shortText(friend.displayName, NAME_SHOWN) })}
            onChange={(e) => setDraft(e.target.value)}
          />
          <button type="submit" className="btn sm send" title={t.send} aria-label={t.send} disabled={!draft.trim() || sending}>
            <Icon name="send" />
          </button>
        </form>
        {error && <div className="error dm-err">{error}</div>}
      </section>
    </section>
  );
}
