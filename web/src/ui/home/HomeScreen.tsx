import { useEffect, useRef, useState, type ClipboardEvent, type FormEvent } from 'react';
import type { User } from '../../account/sessionRecord';
import type { Account } from '../../account/useAccountService';
import { parseInviteLink } from '../../crypto/deepLinks';
import { formatCodeInput, formatInviteCode, parseInviteCode } from '../../crypto/inviteCode';
import { fill, textOrKey, type TextKey } from '../../i18n';
import { Icon } from '../look/Icon';
import { watchMainWidth } from '../look/mainWidth';
import type { AccountMode } from '../account/AccountDialog';
import { meterBars } from './micLevel';
import { ProfileCard } from './ProfileCard';
import './home.css';
import { useFitToParent } from './useFitToParent';
import { useMicTest, type MicResult } from './useMicTest';
import { useText } from '../common/textContext';

export const ROOM_NAME_MAX = 40;
export const CODE_INPUT_MAX = 15;

type Card = 'new' | 'join';
interface LocalError {
  where: Card;
  key: TextKey;
}

/** The key a card shows: its own local error, else (join card only) the room's error; never `errName`. */
export function cardError(card: Card, local: LocalError | null, error: string | null, failedCard: Card = 'join'): string | null {
  const key = local?.where === card ? local.key : card === failedCard ? error : null;
  return key === 'errName' ? null : key;
}

const MIC_TEXT: Record<Exclude<MicResult, null>, TextKey> = { ok: 'micOk', silent: 'micSilent', sayThis: 'micSayThis' };

export interface HomeScreenProps {
  name: string;
  setName: (name: string) => void;
  account: Account;
  onToast: (text: string) => void;
  busy: boolean;
  error: string | null;
  onJoin: (code: string | null, micOn: boolean, title?: string) => void;
  user: User | null;
  onAccount: (mode: AccountMode) => void;
  presetCode: string | null;
}

export function HomeScreen(props: HomeScreenProps) {
  const { name, busy, error, onJoin, user, presetCode } = props;
  const t = useText();
  const [roomName, setRoomName] = useState('');
  const [code, setCode] = useState(() => (presetCode ? formatCodeInput(presetCode) : ''));
  // A link or an invitation that arrives while the card is on screen fills it as well.
  const [shownPreset, setShownPreset] = useState(presetCode);
  if (presetCode !== shownPreset) {
    setShownPreset(presetCode);
    if (presetCode) setCode(formatCodeInput(presetCode));
  }
  const [micOn, setMicOn] = useState(true);
  const [local, setLocal] = useState<LocalError | null>(null);
  const mic = useMicTest();
  const root = useRef<HTMLDivElement>(null);
  useFitToParent(root, [user?.id, user?.handle, user?.avatarUrl, local, error]);
  useEffect(() => {
    const main = root.current?.closest('main');
    return main ? watchMainWidth(main) : undefined;
  }, []);

  // The card whose submit started the last join carries that join's failure; a join started
  // elsewhere (a saved room, a link) keeps it on the join card.
  const submitted = useRef<Card | null>(null);
  const [failedCard, setFailedCard] = useState<Card>('join');
  useEffect(() => {
    if (!busy) return;
    setFailedCard(submitted.current ?? 'join');
    submitted.current = null;
  }, [busy]);

  const nameMissing = local?.key === 'errName' || error === 'errName';

  const openRoom = (e: FormEvent) => {
    e.preventDefault();
    setLocal(null);
    if (name.trim() === '') return setLocal({ where: 'new', key: 'errName' });
    const title = roomName.trim();
    if (title === '') return setLocal({ where: 'new', key: 'errRoomName' });
    mic.stop();
    submitted.current = 'new';
    onJoin(null, micOn, title);
  };

  const joinRoom = (e: FormEvent) => {
    e.preventDefault();
    setLocal(null);
    if (name.trim() === '') return setLocal({ where: 'join', key: 'errName' });
    if (!parseInviteCode(code)) return setLocal({ where: 'join', key: 'errCodeFull' });
    mic.stop();
    submitted.current = 'join';
    onJoin(code, micOn);
  };

  const pasteCode = (e: ClipboardEvent<HTMLInputElement>) => {
    e.preventDefault();
    const text = e.clipboardData.getData('text').trim();
    // A pasted invite link is read as a link is, not as letters to keep: its code, from wherever the link carries it.
    const linked = /^[a-z][a-z0-9+.-]*:/i.test(text) ? parseInviteLink(text) : null;
    setCode(linked ? formatInviteCode(linked) : formatCodeInput(text));
  };

  const submitText = (label: string) => (busy ? `${t.connecting}…` : label);
  const errorLine = (card: Card) => {
    const key = cardError(card, local, error, failedCard);
    return key && <div className="error">{textOrKey(t, key)}</div>;
  };

  return (
    <div className="home" ref={root}>
      <div className="home-head">
        <div>
          <h1>{user ? fill(t.homeGreeting, { n: user.displayName ?? '' }) : t.homeGuest}</h1>
          <p className="lead">{t.homeLead}</p>
        </div>
      </div>
      <div className="home-cards four">
        <form className="card action-card" onSubmit={openRoom} noValidate>
          <span className="ac-icon">
            <Icon name="room" />
          </span>
          <h2>{t.openRoom}</h2>
          <p>{t.privateText}</p>
          <label className="field">
            <span className="label">{t.newRoomName}</span>
            <input value={roomName} maxLength={ROOM_NAME_MAX} placeholder={t.roomNamePlaceholder} onChange={(e) => setRoomName(e.target.value)} />
          </label>
          {errorLine('new')}
          <button type="submit" className="btn primary" disabled={busy}>
            {submitText(t.openRoom)}
          </button>
        </form>
        <form className="card action-card" onSubmit={joinRoom} noValidate>
          <span className="ac-icon">
            <Icon name="link" />
          </span>
          <h2>{t.joinChannel}</h2>
          <p>{t.linkNote}</p>
          <label className="field">
            <span className="label">{t.roomCode}</span>
            <input
              className="code"
              value={code}
              maxLength={CODE_INPUT_MAX}
              placeholder={t.codePlaceholder}
              spellCheck={false}
              autoComplete="off"
              onChange={(e) => setCode(formatCodeInput(e.target.value))}
              onPaste={pasteCode}
            />
          </label>
          {errorLine('join')}
          <button type="submit" className="btn" disabled={busy}>
            {submitText(t.joinChannel)}
          </button>
        </form>
        <MicCheck mic={mic} micOn={micOn} setMicOn={setMicOn} />
        <ProfileCard
          user={user}
          account={props.account}
          name={name}
          setName={props.setName}
          nameMissing={nameMissing}
          onAccount={props.onAccount}
          onToast={props.onToast}
        />
      </div>
    </div>
  );
}

function MicCheck({ mic, micOn, setMicOn }: { mic: ReturnType<typeof useMicTest>; micOn: boolean; setMicOn: (on: boolean) => void }) {
  const t = useText();
  const result = mic.result;
  return (
    <div className="card action-card">
      <span className="ac-icon">
        <Icon name="mic" />
      </span>
      <h2>{t.micCheck}</h2>
      <p>{mic.denied ? t.errMic : t.micOffHint}</p>
      <label className="mic-toggle">
        <input type="checkbox" checked={micOn} onChange={(e) => setMicOn(e.target.checked)} />
        <span className={micOn ? 'check on' : 'check'} aria-hidden="true" />
        {t.microphone}
      </label>
      <div className="meter big" aria-hidden>
        {meterBars(mic.level).map((bar, i) => (
          <i key={i} className={bar.on ? 'on' : undefined} style={{ height: bar.height }} />
        ))}
      </div>
      <div className={result === 'ok' ? 'mic-result ok' : result === 'silent' ? 'mic-result warn' : 'mic-result'} aria-live="polite">
        {result === 'ok' && <span className="ok-ic" />}
        {result && t[MIC_TEXT[result]]}
      </div>
      <button type="button" className={mic.testing ? 'btn on' : 'btn'} onClick={mic.testing ? mic.stop : mic.start}>
        {mic.testing ? t.stopTest : t.testMic}
      </button>
    </div>
  );
}
