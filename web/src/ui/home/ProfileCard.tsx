import { useEffect, useRef, useState, type FormEvent } from 'react';
import type { User } from '../../account/sessionRecord';
import type { Account } from '../../account/useAccountService';
import type { TextKey } from '../../i18n';
import { Icon } from '../look/Icon';
import { PhotoActions, profileErrorKey, usePhotoFlow } from '../photo';
import type { AccountMode } from '../account/AccountDialog';
import './home.css';
import { initials } from './initials';
import { useText } from '../common/textContext';

export const NAME_MAX = 24;
export const HANDLE_MAX = 20;
const HANDLE_PLACEHOLDER = 'kullanici_adi';

/** What a handle may hold: lower-case letters, digits and the underscore. */
export function cleanHandle(text: string): string {
  return text.toLowerCase().replace(/[^a-z0-9_]/g, '');
}

/** Whether the edited values differ from the saved ones; a cleared handle is no change. */
export function profileChanged(user: Pick<User, 'displayName' | 'handle'>, name: string, handle: string): boolean {
  const nextHandle = handle.trim();
  return name.trim() !== (user.displayName ?? '') || (nextHandle !== '' && nextHandle !== (user.handle ?? ''));
}

export interface ProfileCardProps {
  user: User | null;
  account: Account;
  name: string;
  setName: (name: string) => void;
  nameMissing: boolean;
  onAccount: (mode: AccountMode) => void;
  onToast: (text: string) => void;
}

function Avatar({ url, name, guest }: { url?: string; name: string; guest: boolean }) {
  return <span className={guest ? 'avatar-lg guest' : 'avatar-lg'}>{url ? <img src={url} alt="" /> : initials(name)}</span>;
}

export function ProfileCard(props: ProfileCardProps) {
  return props.user ? <SignedInCard {...props} user={props.user} /> : <GuestCard {...props} />;
}

function CardHead({ lead }: { lead: string }) {
  const t = useText();
  return (
    <>
      <span className="ac-icon">
        <Icon name="people" />
      </span>
      <h2>{t.profile}</h2>
      <p>{lead}</p>
    </>
  );
}

function useFocusWhen(flag: boolean) {
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (flag) input.current?.focus();
  }, [flag]);
  return input;
}

function GuestCard({ name, setName, nameMissing, onAccount }: ProfileCardProps) {
  const t = useText();
  const input = useFocusWhen(nameMissing);
  const missing = nameMissing && name.trim() === '';
  return (
    <div className="card action-card profile-card locked">
      <CardHead lead={t.profileGuestLead} />
      <div className="photo-row">
        <Avatar name={name} guest />
        <div className="photo-text">
          <b>{name.trim() || t.guest}</b>
          <span>{t.signInToEdit}</span>
        </div>
        <div className="acc-actions">
          <button type="button" className="btn sm" disabled>
            {t.uploadPhoto}
          </button>
        </div>
      </div>
      <div className="field-row">
        <label className="field">
          <span className="label">{t.guestName}</span>
          <input
            ref={input}
            className={missing ? 'invalid' : undefined}
            value={name}
            maxLength={NAME_MAX}
            placeholder={t.namePlaceholder}
            onChange={(e) => setName(e.target.value)}
          />
        </label>
        <label className="field">
          <span className="label">{t.yourHandle}</span>
          <span className="handle-row">
            <span className="at">@</span>
            <input disabled value="" placeholder={t.signInToEdit} />
          </span>
        </label>
      </div>
      {missing && <div className="error">{t.errName}</div>}
      <div className="pc-actions">
        <button type="button" className="btn primary" onClick={() => onAccount('login')}>
          {t.signIn}
        </button>
        <button type="button" className="btn" onClick={() => onAccount('register')}>
          {t.signUp}
        </button>
      </div>
    </div>
  );
}

function SignedInCard({ user, account, nameMissing, onAccount, onToast }: ProfileCardProps & { user: User }) {
  const t = useText();
  const [editedName, setEditedName] = useState(user.displayName ?? '');
  const [editedHandle, setEditedHandle] = useState(user.handle ?? '');
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<TextKey | null>(null);
  const savingNow = useRef(false);
  const input = useFocusWhen(nameMissing);
  const photo = usePhotoFlow({ account, onToast, onError: setError });

  // A new record resets the form, but not one that our own save brings in part way: a handle
  // refused after the name was saved must stay as typed. Another person's record always does.
  const shownId = useRef(user.id);
  useEffect(() => {
    const otherPerson = shownId.current !== user.id;
    shownId.current = user.id;
    if (savingNow.current && !otherPerson) return;
    setEditedName(user.displayName ?? '');
    setEditedHandle(user.handle ?? '');
    setError(null);
  }, [user.id, user.displayName, user.handle]);

  const changed = profileChanged(user, editedName, editedHandle);

  const save = async (e: FormEvent) => {
    e.preventDefault();
    if (savingNow.current || !changed) return;
    const nextName = editedName.trim();
    const nextHandle = editedHandle.trim();
    if (nextName === '') {
      setError('errName');
      return;
    }
    setError(null);
    savingNow.current = true;
    setSaving(true);
    try {
      if (nextName !== (user.displayName ?? '')) await account.updateProfile({ displayName: nextName });
      if (nextHandle !== '' && nextHandle !== (user.handle ?? '')) await account.setHandle(nextHandle);
      setEditedName(nextName);
      if (nextHandle !== '') setEditedHandle(nextHandle);
      onToast(t.profileSaved);
    } catch (failure) {
      setError(profileErrorKey(failure));
    } finally {
      savingNow.current = false;
      setSaving(false);
    }
  };

  return (
    <>
    <form className="card action-card profile-card" onSubmit={(e) => void save(e)}>
      <CardHead lead={t.profileLead} />
      <div className="photo-row">
        <Avatar url={user.avatarUrl} name={user.displayName ?? ''} guest={false} />
        <div className="photo-text">
          <b>{user.displayName}</b>
          <span>{t.photoHintShort}</span>
        </div>
        <PhotoActions photo={photo} hasPhoto={!!user.avatarUrl} />
      </div>
      <div className="field-row">
        <label className="field">
          <span className="label">{t.displayName}</span>
          <input
            ref={input}
            value={editedName}
            maxLength={NAME_MAX}
            placeholder={t.namePlaceholder}
            onChange={(e) => setEditedName(e.target.value)}
          />
        </label>
        <label className="field">
          <span className="label">{t.yourHandle}</span>
          <span className="handle-row">
            <span className="at">@</span>
            <input
              value={editedHandle}
              maxLength={HANDLE_MAX}
              placeholder={HANDLE_PLACEHOLDER}
              spellCheck={false}
              autoComplete="off"
              onChange={(e) => setEditedHandle(cleanHandle(e.target.value))}
            />
          </span>
        </label>
      </div>
      {!user.handle && <div className="hint-line">{t.handleNeeded}</div>}
      {error && <div className="error">{t[error]}</div>}
      {user.email && <div className="pc-mail" title={user.email}>{user.email}</div>}
      <div className="pc-actions">
        <button type="submit" className="btn primary" disabled={!changed || saving}>
          {saving ? '…' : t.saveProfile}
        </button>
        <button type="button" className="btn" onClick={() => onAccount('profile')}>
          {t.editProfile}
        </button>
      </div>
    </form>
    {photo.cropDialog}
    </>
  );
}
