import { useEffect, useRef, type KeyboardEvent, type ReactNode } from 'react';
import { APP_VERSION } from '../../config';
import type { AutostartSurface } from '../../desktop/useAutostartSetting';
import type { User } from '../../account/sessionRecord';
import type { TextTable } from '../../i18n';
import type { RoomSurface } from '../../room/useRoomController';
import type { AccountMode } from '../account/AccountDialog';
import { RadioGroup, SelectMenu } from '../common';
import { useFocusHold } from '../common/focusHold';
import { useEscapeKey } from '../common/useEscapeKey';
import { Icon } from '../look/Icon';
import type { IconRole } from '../look/iconRoles';
import type { Theme } from '../look/appearance';
import { ACCENTS, BACKGROUNDS, type Accent, type Background } from '../look/tints';
import { NoiseGateRow } from './NoiseGateRow';
import './settings.css';
import { cardInitials, deviceOptions } from './settingsRules';
import { useText } from '../common/textContext';

function Row({ icon, label, hint, children }: { icon?: IconRole; label: string; hint?: string; children: ReactNode }) {
  return (
    <div className="set-row">
      <div className={icon ? 'set-label' : 'set-label plain'}>
        <span>
          {icon && <Icon name={icon} />}
          {label}
        </span>
        {hint && <small>{hint}</small>}
      </div>
      {children}
    </div>
  );
}

function Section({ title, card = 'set-card', children, after }: { title: string; card?: string; children: ReactNode; after?: ReactNode }) {
  return (
    <section className="set-section">
      <h3>{title}</h3>
      <div className={card}>{children}</div>
      {after}
    </section>
  );
}

function Swatches({ list, current, dark, onPick }: { list: readonly (Accent | Background)[]; current: string; dark: boolean; onPick: (id: string) => void }) {
  const t = useText();
  return (
    <div className="swatches">
      {list.map((entry) => {
        const on = entry.id === current;
        const name = t[entry.labelKey];
        return (
          <button
            key={entry.id}
            type="button"
            className={['swatch', dark && 'dark', on && 'on'].filter(Boolean).join(' ')}
            style={{ ['--sw' as string]: entry.color }}
            title={name}
            aria-label={name}
            onClick={() => onPick(entry.id)}
          >
            {on && (
              <svg viewBox="0 0 12 12" aria-hidden="true">
                <path d="M2 6.5l2.6 2.6L10 3.5" fill="none" stroke={dark ? undefined : '#111'} strokeWidth={2.2} strokeLinecap="round" strokeLinejoin="round" />
              </svg>
            )}
          </button>
        );
      })}
    </div>
  );
}

function AutostartSwitch({ autostart }: { autostart: AutostartSurface }) {
  const enabled = autostart.enabled === true;
  const onKey = (e: KeyboardEvent) => {
    if (e.key !== 'Enter' && e.key !== ' ') return;
    e.preventDefault();
    void autostart.toggle();
  };
  return (
    <span role="switch" aria-checked={enabled} tabIndex={0} className={enabled ? 'switch on' : 'switch'} onClick={() => void autostart.toggle()} onKeyDown={onKey}>
      <i />
    </span>
  );
}

export interface SettingsDialogProps {
  room: RoomSurface;
  autostart: AutostartSurface;
  accent: string;
  setAccent: (id: string) => void;
  theme: Theme;
  setTheme: (theme: Theme) => void;
  bg: string;
  setBg: (id: string) => void;
  onClose: () => void;
  user: User | null;
  onAccount: (mode: AccountMode) => void;
  onSignOut: () => void;
  onReport: () => void;
}

/** Account, audio devices and the noise gate, appearance, and the application; every choice takes effect at once. */
export function SettingsDialog(props: SettingsDialogProps) {
  const { room, autostart, user, onClose, onAccount } = props;
  const t = useText();
  // Once per opening: the surface's functions are new with every change of the room.
  const refresh = useRef(room.refreshDevices);
  useEffect(() => refresh.current(), []);
  useEscapeKey(onClose);
  const box = useRef<HTMLDivElement>(null);
  useFocusHold(box);

  const unlabelled = room.devices.inputs.some((d) => !d.label);
  const small = (key: keyof TextTable, action: () => void, on = false, title?: string) => (
    <button type="button" className={on ? 'btn sm on' : 'btn sm'} title={title} onClick={action}>
      {t[key]}
    </button>
  );

  return (
    <div className="modal-backdrop" onClick={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={box} className="modal settings" role="dialog" aria-modal="true" aria-label={t.settings} onClick={(e) => e.stopPropagation()}>
        <div className="set-head">
          <h2>{t.settings}</h2>
          <button type="button" className="icon-only set-close" aria-label={t.close} onClick={() => onClose()}>
            ×
          </button>
        </div>
        <div className="set-body">
          <Section title={t.account} card="set-card account-card">
            <span className={user ? 'avatar-lg' : 'avatar-lg guest'}>
              {user?.avatarUrl ? <img src={user.avatarUrl} alt="" /> : cardInitials(user?.displayName)}
            </span>
            <div className="acc-text">
              <b>{user ? user.displayName : t.guest}</b>
              <span>{user ? user.email : t.guestHint}</span>
            </div>
            <div className="acc-actions">
              {user ? (
                <>
                  {small('editProfile', () => onAccount('profile'), true)}
                  {small('changePassword', () => onAccount('password'))}
                  {small('signOut', () => props.onSignOut())}
                </>
              ) : (
                <>
                  {small('signIn', () => onAccount('login'))}
                  {small('signUp', () => onAccount('register'), true)}
                  {small('leaveGuest', () => props.onSignOut(), false, t.leaveGuest)}
                </>
              )}
            </div>
          </Section>
          <Section title={t.audio}>
            <Row icon="mic" label={t.micDevice}>
              <SelectMenu value={room.micId} options={deviceOptions(room.devices.inputs, t.micDevice, t.systemDefault)} onChange={room.setMic} ariaLabel={t.micDevice} />
            </Row>
            <Row icon="headphones" label={t.speakerDevice}>
              <SelectMenu value={room.speakerId} options={deviceOptions(room.devices.outputs, t.speakerDevice, t.systemDefault)} onChange={room.setSpeaker} ariaLabel={t.speakerDevice} />
            </Row>
            {unlabelled && <div className="set-note">{t.deviceHint}</div>}
            <NoiseGateRow />
            <Row icon="pushToTalk" label={t.pttKeyLabel} hint={t.pttKeyHint}>
              <span className="kbd set-kbd">{room.pttKey}</span>
            </Row>
          </Section>
          <Section title={t.appearance}>
            <Row label={t.theme}>
              <RadioGroup
                label={t.theme}
                value={props.theme}
                options={[
                  { value: 'dark', label: t.themeDark },
                  { value: 'light', label: t.themeLight },
                ]}
                onChange={props.setTheme}
              />
            </Row>
            <Row label={t.accentColor}>
              <Swatches list={ACCENTS} current={props.accent} dark={false} onPick={props.setAccent} />
            </Row>
            <Row label={t.bgColor}>
              <Swatches list={BACKGROUNDS} current={props.bg} dark onPick={props.setBg} />
            </Row>
          </Section>
          <Section
            title={t.application}
            after={
              user && (
                <button type="button" className="danger-link" onClick={() => onAccount('delete')}>
                  {t.deleteAccount}
                </button>
              )
            }
          >
            {autostart.supported && (
              <Row label={t.autostart} hint={t.autostartHint}>
                <AutostartSwitch autostart={autostart} />
              </Row>
            )}
            <Row label={t.version}>
              <span className="set-value">v{APP_VERSION}</span>
            </Row>
            <Row icon="bug" label={t.reportBug} hint={t.reportBugHint}>
              {small('reportBug', () => props.onReport())}
            </Row>
          </Section>
        </div>
      </div>
    </div>
  );
}
