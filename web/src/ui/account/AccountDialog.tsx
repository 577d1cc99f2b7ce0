import { useRef, useState, type FormEvent, type ReactNode } from 'react';
import { ApiError } from '../../api/apiError';
import type { SavedRoom } from '../../account/roomList';
import type { Account } from '../../account/useAccountService';
import { fill, type TextKey } from '../../i18n';
import { useEscapeKey } from '../common/useEscapeKey';
import { ModalFrame } from '../common/ModalFrame';
import {
  CodeField,
  CurrentPasswordField,
  DISPLAY_NAME_MAX,
  EmailField,
  HandleField,
  NameRow,
  NewPasswordPair,
  TextField,
} from './AccountFields';
import './account.css';
import { accountErrorKey, CODE_MODES, HEADINGS, normalEmail, profileInitials, SUBMIT_LABELS } from './accountText';
import { PhotoActions, usePhotoFlow } from '../photo';
import { useText } from '../common/textContext';

/** A step that stops before any call, with the error it shows. */
class Refusal extends Error {
  constructor(readonly key: TextKey) {
    super(key);
  }
}

export type AccountMode =
  | 'login' | 'register' | 'verify' | 'forgot' | 'reset' | 'password' | 'passwordCode' | 'email' | 'emailCode' | 'delete' | 'profile';

export interface AccountDialogProps {
  account: Account;
  mode: AccountMode;
  rooms: readonly SavedRoom[];
  onClose: () => void;
  onDone: (mode: string) => void;
}

/** Sign-in, registration, codes, password and e-mail changes, deletion and the profile: one dialog, eleven modes. */
export function AccountDialog({ account, mode: startMode, rooms, onClose, onDone }: AccountDialogProps) {
  const t = useText();
  const user = account.user;
  const profileStart = startMode === 'profile' && user;
  const [mode, setMode] = useState<AccountMode>(startMode);
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [current, setCurrent] = useState('');
  const [displayName, setDisplayName] = useState(profileStart ? user.displayName ?? '' : '');
  const [firstName, setFirstName] = useState(profileStart ? user.firstName ?? '' : '');
  const [lastName, setLastName] = useState(profileStart ? user.lastName ?? '' : '');
  const [handle, setHandle] = useState(profileStart ? user.handle ?? '' : '');
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<TextKey | null>(null);
  const [info, setInfo] = useState<string | null>(null);
  // The address a code really went out to from this dialog: the lead of a code mode names it only then.
  const [codeTo, setCodeTo] = useState<string | null>(null);
  const running = useRef(false);

  // The photo's last outcome is the one line shown: a failure puts away an earlier "Photo saved.".
  const photo = usePhotoFlow({
    account,
    onToast: setInfo,
    onError: (key) => {
      setError(key);
      if (key) setInfo(null);
    },
    errorKey: accountErrorKey,
  });
  const cropOpen = photo.cropDialog !== null;
  // The crop dialog answers Escape itself; this one stays with the unsaved profile under it.
  const cropShown = useRef(cropOpen);
  cropShown.current = cropOpen;
  useEscapeKey(onClose, () => cropShown.current);

  const typedEmail = normalEmail(email);
  const codeSentTo = (address: string) => fill(t.codeSent, { e: address });

  const go = (next: AccountMode) => {
    setError(null);
    setInfo(null);
    setCode('');
    setMode(next);
  };
  const codeMode = (next: AccountMode) => {
    setCode('');
    setMode(next);
  };

  const run = async (step: () => Promise<void>) => {
    if (running.current) return;
    running.current = true;
    setError(null);
    setInfo(null);
    setBusy(true);
    try {
      await step();
    } catch (e) {
      setError(e instanceof Refusal ? e.key : accountErrorKey(e, mode));
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  const samePasswords = () => {
    if (password !== confirmation) throw new Refusal('errPasswordMatch');
  };

  /** Asks for a fresh code; only a code that went out is announced. */
  const resendVerifyCode = async () => {
    await account.resend(typedEmail);
    setCodeTo(typedEmail);
    setInfo(codeSentTo(typedEmail));
  };

  const steps: Record<AccountMode, () => Promise<void>> = {
    login: async () => {
      try {
        await account.login(typedEmail, password);
      } catch (e) {
        if (!(e instanceof ApiError && e.code === 'unverified')) throw e;
        // The sign-in itself sends no code: ask for one before saying it was sent.
        codeMode('verify');
        await resendVerifyCode();
        return;
      }
      onDone('login');
    },
    register: async () => {
      samePasswords();
      const trimmedHandle = handle.trim();
      await account.register({
        email: typedEmail,
        password,
        displayName: displayName.trim(),
        firstName: firstName.trim(),
        lastName: lastName.trim(),
        ...(trimmedHandle ? { handle: trimmedHandle } : {}),
      });
      setCodeTo(typedEmail);
      setInfo(codeSentTo(typedEmail));
      codeMode('verify');
    },
    verify: async () => {
      await account.verify(typedEmail, code.trim(), password);
      onDone('login');
    },
    forgot: async () => {
      await account.resetRequest(typedEmail);
      setCodeTo(typedEmail);
      setInfo(codeSentTo(typedEmail));
      setPassword('');
      setConfirmation('');
      codeMode('reset');
    },
    reset: async () => {
      samePasswords();
      await account.reset(typedEmail, code.trim(), password);
      onDone('login');
    },
    password: async () => {
      samePasswords();
      await account.requestPasswordCode(current);
      setInfo(codeSentTo(account.user?.email ?? ''));
      codeMode('passwordCode');
    },
    passwordCode: async () => {
      await account.changePassword(current, password, code.trim(), rooms);
      onDone('password');
    },
    email: async () => {
      await account.requestEmailCode(typedEmail, current);
      setInfo(codeSentTo(typedEmail));
      codeMode('emailCode');
    },
    emailCode: async () => {
      await account.changeEmail(typedEmail, code.trim());
      onDone('email');
    },
    delete: async () => {
      await account.deleteAccount(current);
      onDone('delete');
    },
    profile: async () => {
      const name = displayName.trim();
      if (!name) throw new Refusal('errName');
      await account.updateProfile({ displayName: name, firstName: firstName.trim(), lastName: lastName.trim() });
      const wanted = handle.trim();
      if (wanted && wanted !== (account.user?.handle ?? '')) await account.setHandle(wanted);
      onDone('profile');
    },
  };

  const resend = () =>
    run(async () => {
      if (mode === 'passwordCode') {
        await account.requestPasswordCode(current);
        setInfo(codeSentTo(account.user?.email ?? ''));
      } else if (mode === 'emailCode') {
        await account.requestEmailCode(typedEmail, current);
        setInfo(codeSentTo(typedEmail));
      } else await resendVerifyCode();
    });

  const submit = (e: FormEvent) => {
    e.preventDefault();
    void run(steps[mode]);
  };

  const lead = (text: string | null) => (text ? <p className="lead">{text}</p> : null);
  const sentLead = info ?? (codeTo !== null && codeTo === typedEmail ? codeSentTo(typedEmail) : null);
  /** A code mode: where the code went, the code, and the link that asks for another. */
  const codeStep = (leadText: string | null) => (
    <>
      {lead(leadText)}
      <CodeField value={code} onChange={setCode} />
      <button type="button" className="link" disabled={busy} onClick={() => void resend()}>
        {t.resendCode}
      </button>
    </>
  );
  const link = (key: TextKey, next: AccountMode) => (
    <button type="button" className="link" onClick={() => go(next)}>
      {t[key]}
    </button>
  );
  const newPasswords = (label: string) => (
    <NewPasswordPair label={label} password={password} confirmation={confirmation} onPassword={setPassword} onConfirmation={setConfirmation} />
  );
  const displayNameField = (focus: boolean) => (
    <TextField label={t.displayName} value={displayName} onChange={setDisplayName} maxLength={DISPLAY_NAME_MAX} placeholder={t.namePlaceholder} focus={focus} />
  );
  const nameRow = (focus: boolean) => (
    <NameRow first={firstName} last={lastName} onFirst={setFirstName} onLast={setLastName} focus={focus} />
  );

  const fields: Record<AccountMode, () => ReactNode> = {
    login: () => (
      <>
        <EmailField label={t.email} value={email} onChange={setEmail} focus />
        <CurrentPasswordField label={t.password} value={password} onChange={setPassword} />
        {link('forgotPassword', 'forgot')}
      </>
    ),
    register: () => (
      <>
        {nameRow(true)}
        {displayNameField(false)}
        <HandleField value={handle} onChange={setHandle} />
        <EmailField label={t.email} value={email} onChange={setEmail} />
        {newPasswords(t.password)}
      </>
    ),
    // A code that could not be sent (a refused resend) still leaves the address it is for on screen.
    verify: () => codeStep(sentLead ?? (typedEmail || null)),
    forgot: () => (
      <>
        {lead(t.resetHint)}
        <EmailField label={t.email} value={email} onChange={setEmail} focus />
      </>
    ),
    reset: () => (
      <>
        {lead(sentLead)}
        <CodeField value={code} onChange={setCode} />
        {newPasswords(t.passwordNew)}
        <p className="hint">{t.resetLosesSync}</p>
      </>
    ),
    password: () => (
      <>
        <CurrentPasswordField label={t.passwordCurrent} value={current} onChange={setCurrent} focus />
        {newPasswords(t.passwordNew)}
        <p className="hint">{t.passwordCodeHint}</p>
      </>
    ),
    passwordCode: () => codeStep(info),
    email: () => (
      <>
        {lead(t.changeEmailHint)}
        <EmailField label={t.emailNew} value={email} onChange={setEmail} focus />
        <CurrentPasswordField label={t.password} value={current} onChange={setCurrent} />
      </>
    ),
    emailCode: () => codeStep(info),
    delete: () => (
      <>
        {lead(t.deleteConfirm)}
        <CurrentPasswordField label={t.password} value={current} onChange={setCurrent} focus />
      </>
    ),
    profile: () => (
      <>
        {user && (
          <div className="photo-row">
            <span className="avatar-lg">{user.avatarUrl ? <img src={user.avatarUrl} alt="" /> : profileInitials(displayName)}</span>
            <div className="photo-text">
              <b>{t.profilePhoto}</b>
              <span>{t.photoHint}</span>
            </div>
            <PhotoActions photo={photo} hasPhoto={!!user.avatarUrl} />
          </div>
        )}
        {displayNameField(true)}
        <HandleField value={handle} onChange={setHandle} />
        {nameRow(false)}
        {user && (
          <div className="field acc-inline">
            <span className="label">{t.email}</span>
            <span className="acc-value">{user.email ?? ''}</span>
            {link('changeEmail', 'email')}
            {link('changePassword', 'password')}
          </div>
        )}
      </>
    ),
  };

  return (
    <ModalFrame className="account-modal" onClose={onClose}>
      {(mode === 'login' || mode === 'register') && (
        <div className="tabs">
          <button type="button" className={mode === 'login' ? 'on' : undefined} onClick={() => go('login')}>
            {t.signIn}
          </button>
          <button type="button" className={mode === 'register' ? 'on' : undefined} onClick={() => go('register')}>
            {t.signUp}
          </button>
        </div>
      )}
      <h2>{t[HEADINGS[mode]]}</h2>
      {mode === 'register' && <p className="lead">{t.accountLead}</p>}
      {/* A new key per mode: the mode's first field takes the focus as it is shown. */}
      <form key={mode} onSubmit={submit}>
        {fields[mode]()}
        {error && <div className="error">{t[error]}</div>}
        {info && !CODE_MODES.has(mode) && <div className="hint info">{info}</div>}
        <button type="submit" className={mode === 'delete' ? 'btn primary danger' : 'btn primary'} disabled={busy}>
          {busy ? '…' : t[SUBMIT_LABELS[mode]]}
        </button>
      </form>
      {mode === 'register' && <p className="hint">{t.accountNote}</p>}
      <div className="modal-actions">
        <button type="button" className="btn" onClick={onClose}>
          {t.close}
        </button>
      </div>
      {photo.cropDialog}
    </ModalFrame>
  );
}
