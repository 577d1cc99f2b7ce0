import { useState, type FormEvent } from 'react';
import { ApiError } from '../../api/apiError';
import { browserStorage, readItem, type KeyValueStore } from '../../api/storage';
import { APP_VERSION } from '../../config';
import type { Account } from '../../account/useAccountService';
import type { Lang, TextKey } from '../../i18n';
import type { AccountMode } from '../account/AccountDialog';
import { Icon } from '../look/Icon';
import type { IconRole } from '../look/iconRoles';
import { LOGO_PICTURE } from '../look/pictures';
import './welcome.css';
import { LAST_EMAIL_KEY, REMEMBER_KEY } from '../../api/storageKeys';
import { useText } from '../common/textContext';

export const EMAIL_MAX = 120;
export const PASSWORD_MAX = 200;
const COMPANY = 'Oskerfell';
const TRUST = 'Oskerfell · orlent GmbH';

const SIGN_IN_ERRORS: Record<string, TextKey> = {
  bad_login: 'errBadLogin',
  locked: 'errLocked',
  rate_limited: 'errLocked',
};

export function signInErrorKey(error: unknown): TextKey {
  return (error instanceof ApiError && SIGN_IN_ERRORS[error.code]) || 'errNetwork';
}

/** The last e-mail and the remember choice the last sign-in left behind. */
export function rememberedSignIn(store: KeyValueStore): { email: string; remember: boolean } {
  return { email: readItem(store, LAST_EMAIL_KEY) ?? '', remember: readItem(store, REMEMBER_KEY) !== '0' };
}

const FEATURES: readonly [IconRole, TextKey][] = [
  ['encryption', 'heroF1'],
  ['share', 'heroF2'],
  ['effects', 'heroF3'],
  ['pushToTalk', 'heroF4'],
  ['security', 'heroF5'],
  ['chat', 'heroF6'],
];

export interface WelcomeScreenProps {
  lang: Lang;
  setLang: (lang: Lang) => void;
  account: Account;
  onGuest: () => void;
  onAccount: (mode: AccountMode) => void;
  onSignedIn: () => void;
}

export function WelcomeScreen({ lang, setLang, account, onGuest, onAccount, onSignedIn }: WelcomeScreenProps) {
  const t = useText();
  const [stored] = useState(() => rememberedSignIn(browserStorage('localStorage')));
  const [email, setEmail] = useState(stored.email);
  const [password, setPassword] = useState('');
  const [remember, setRemember] = useState(stored.remember);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<TextKey | null>(null);

  const signIn = async (e: FormEvent) => {
    e.preventDefault();
    if (busy || email.trim() === '' || password === '') return;
    setError(null);
    setBusy(true);
    try {
      await account.login(email.trim().toLowerCase(), password, remember);
      onSignedIn();
    } catch (failure) {
      if (failure instanceof ApiError && failure.code === 'unverified') onAccount('login');
      else setError(signInErrorKey(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="welcome">
      <div className="welcome-form">
        <div className="welcome-lang lang">
          {(['tr', 'en'] as const).map((l) => (
            <button key={l} type="button" className={lang === l ? 'on' : undefined} onClick={() => setLang(l)}>
              {l.toUpperCase()}
            </button>
          ))}
        </div>
        <h1>{t.welcomeTitle}</h1>
        <p className="lead">{t.welcomeSub}</p>
        <form onSubmit={(e) => void signIn(e)}>
          <label className="field">
            <span className="label">{t.email}</span>
            <input
              type="email"
              autoFocus
              autoComplete="email"
              maxLength={EMAIL_MAX}
              value={email}
              onChange={(e) => setEmail(e.target.value)}
            />
          </label>
          <label className="field">
            <span className="label">{t.password}</span>
            <input
              type="password"
              autoComplete="current-password"
              maxLength={PASSWORD_MAX}
              value={password}
              onChange={(e) => setPassword(e.target.value)}
            />
          </label>
          <label className="remember">
            <input type="checkbox" checked={remember} onChange={(e) => setRemember(e.target.checked)} />
            {t.rememberMe}
          </label>
          {error && <div className="error">{t[error]}</div>}
          <button type="submit" className="btn primary" disabled={busy || email.trim() === '' || password === ''}>
            {busy ? '…' : t.signIn}
          </button>
          <button type="button" className="btn" onClick={() => onAccount('register')}>
            {t.createAccount}
          </button>
          <button type="button" className="link" onClick={() => onAccount('forgot')}>
            {t.forgotPassword}
          </button>
        </form>
        <div className="welcome-or">{t.or}</div>
        <button type="button" className="btn ghost" onClick={onGuest}>
          <Icon name="room" />
          {t.continueGuest}
        </button>
        <p className="welcome-note">{t.guestNote}</p>
        <div className="welcome-foot">
          <img className="welcome-logo" src={LOGO_PICTURE} alt={COMPANY} draggable={false} />
          <span>v{APP_VERSION}</span>
        </div>
      </div>
      <div className="welcome-hero">
        <div className="welcome-hero-text">
          <h2>{t.heroTitle}</h2>
          <ul>
            {FEATURES.map(([icon, key]) => (
              <li key={key}>
                <Icon name={icon} /> {t[key]}
              </li>
            ))}
          </ul>
          <div className="welcome-trust">{t.heroTrust ? `${TRUST} · ${t.heroTrust}` : TRUST}</div>
        </div>
      </div>
    </div>
  );
}
