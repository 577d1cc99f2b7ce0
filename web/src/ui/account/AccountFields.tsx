import { useId, type ReactNode } from 'react';
import { codeInput, handleInput } from './accountText';
import { useText } from '../common/textContext';

// The inputs of the account dialog, with the limits and the password-manager names they carry.

interface TextFieldProps {
  label: string;
  value: string;
  onChange: (value: string) => void;
  type?: 'text' | 'email' | 'password';
  maxLength: number;
  autoComplete?: string;
  placeholder?: string;
  focus?: boolean;
  children?: ReactNode;
}

export function TextField({ label, value, onChange, type = 'text', maxLength, autoComplete, placeholder, focus, children }: TextFieldProps) {
  const id = useId();
  return (
    <div className="field">
      <label htmlFor={id}>{label}</label>
      <input
        id={id}
        type={type}
        value={value}
        maxLength={maxLength}
        autoComplete={autoComplete}
        placeholder={placeholder}
        autoFocus={focus}
        onChange={(e) => onChange(e.target.value)}
      />
      {children}
    </div>
  );
}

export const EMAIL_MAX = 120;
export const PASSWORD_MAX = 200;
export const NAME_PART_MAX = 40;
export const DISPLAY_NAME_MAX = 24;
export const HANDLE_MAX = 20;

export function EmailField({ label, value, onChange, focus }: { label: string; value: string; onChange: (v: string) => void; focus?: boolean }) {
  return <TextField label={label} type="email" value={value} onChange={onChange} maxLength={EMAIL_MAX} autoComplete="email" focus={focus} />;
}

/** A password the person has already: the sign-in's, or the present one of a change. */
export function CurrentPasswordField({ label, value, onChange, focus }: { label: string; value: string; onChange: (v: string) => void; focus?: boolean }) {
  return <TextField label={label} type="password" value={value} onChange={onChange} maxLength={PASSWORD_MAX} autoComplete="current-password" focus={focus} />;
}

export function NewPasswordPair(props: {
  label: string;
  password: string;
  confirmation: string;
  onPassword: (v: string) => void;
  onConfirmation: (v: string) => void;
}) {
  const t = useText();
  return (
    <>
      <TextField label={props.label} type="password" value={props.password} onChange={props.onPassword} maxLength={PASSWORD_MAX} autoComplete="new-password">
        <small>{t.passwordHint}</small>
      </TextField>
      <TextField label={t.passwordConfirm} type="password" value={props.confirmation} onChange={props.onConfirmation} maxLength={PASSWORD_MAX} autoComplete="new-password" />
    </>
  );
}

export function CodeField({ value, onChange }: { value: string; onChange: (v: string) => void }) {
  const t = useText();
  const id = useId();
  return (
    <div className="field">
      <label htmlFor={id}>{t.verifyCode}</label>
      <input
        id={id}
        className="code"
        type="text"
        inputMode="numeric"
        autoComplete="one-time-code"
        maxLength={6}
        value={value}
        autoFocus
        onChange={(e) => onChange(codeInput(e.target.value))}
      />
    </div>
  );
}

export function HandleField({ value, onChange }: { value: string; onChange: (v: string) => void }) {
  const t = useText();
  const id = useId();
  return (
    <div className="field">
      <label htmlFor={id}>{t.yourHandle}</label>
      <div className="handle-row">
        <span className="at">@</span>
        <input
          id={id}
          type="text"
          value={value}
          maxLength={HANDLE_MAX}
          placeholder="kullanici_adi"
          autoComplete="off"
          spellCheck={false}
          onChange={(e) => onChange(handleInput(e.target.value))}
        />
      </div>
      <small>{t.handleHint}</small>
    </div>
  );
}

export function NameRow(props: { first: string; last: string; onFirst: (v: string) => void; onLast: (v: string) => void; focus?: boolean }) {
  const t = useText();
  return (
    <div className="field-row">
      <TextField label={t.firstName} value={props.first} onChange={props.onFirst} maxLength={NAME_PART_MAX} autoComplete="given-name" focus={props.focus} />
      <TextField label={t.lastName} value={props.last} onChange={props.onLast} maxLength={NAME_PART_MAX} autoComplete="family-name" />
    </div>
  );
}
