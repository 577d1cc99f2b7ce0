import { useCallback, useState, type MouseEvent } from 'react';
import type { RoomSurface } from '../../room/useRoomController';
import { Icon } from '../look/Icon';
import { DeviceMenu, type DeviceMenuProps } from './DeviceMenu';
import { SoundEffectsMenu } from '../media';
import type { SoundEffects } from '../../voice/soundEffectsCore';
import './room.css';
import { usePttKeyCapture } from './usePttKeyCapture';
import { useWindowClick } from './useWindowClick';
import { useText } from '../common/textContext';

export interface ControlBarProps {
  room: RoomSurface;
  onToast: (text: string) => void;
  /** The effects menu's clip lists; the page's sound effects by default. */
  effects?: SoundEffects;
}

type DeviceKind = 'mic' | 'spk';

interface DeviceSplitProps extends Omit<DeviceMenuProps, 'onPick'> {
  state: 'on' | 'danger-soft';
  icon: 'mic' | 'headphones';
  off: boolean;
  label: string;
  tooltip?: string;
  onMain: () => void;
  open: boolean;
  onCaret: (e: MouseEvent) => void;
  onPick: (deviceId: string) => void;
}

/** A control with its device menu behind a caret. */
function DeviceSplit({ state, icon, off, label, tooltip, onMain, open, onCaret, ...menu }: DeviceSplitProps) {
  return (
    <div className={`ctl-split ${state}`}>
      <button type="button" className={`btn ${state}`} title={tooltip} onClick={onMain}>
        <Icon name={icon} off={off} />
        <span className="lbl">{label}</span>
      </button>
      <button type="button" className={open ? `btn caret ${state} open` : `btn caret ${state}`} title={menu.title} onClick={onCaret}>
        <Icon name="caret" />
      </button>
      {open && <DeviceMenu {...menu} />}
    </div>
  );
}

/** Microphone, headphones, push-to-talk, noise suppression, effects, screen share and leave. */
export function ControlBar({ room, onToast, effects }: ControlBarProps) {
  const t = useText();
  const [menu, setMenu] = useState<DeviceKind | null>(null);
  const [waiting, setWaiting] = useState(false);
  const closeMenu = useCallback(() => setMenu(null), []);
  useWindowClick(menu !== null, closeMenu);
  const stopWaiting = useCallback(() => setWaiting(false), []);
  usePttKeyCapture(waiting, room.setPttKey, stopWaiting);

  const caret = (kind: DeviceKind) => (e: MouseEvent) => {
    e.stopPropagation();
    room.refreshDevices();
    setMenu((open) => (open === kind ? null : kind));
  };
  const pick = (choose: (id: string) => unknown) => (id: string) => {
    setMenu(null);
    void choose(id);
  };
  const micState = room.micOn ? 'on' : 'danger-soft';
  const spkState = room.deafened ? 'danger-soft' : 'on';
  const sharing = room.peers.some((p) => p.isLocal && p.sharing);
  const pttLabel = room.pttEnabled ? t.pttOn : t.pttOff;
  const noiseLabel = room.noise ? t.noiseOn : t.noiseOff;
  const shareLabel = sharing ? t.shareStop : t.shareScreen;

  return (
    <div className="controls">
      <DeviceSplit
        state={micState}
        icon="mic"
        off={!room.micOn}
        label={room.micOn ? t.micOn : t.micOffLabel}
        tooltip={room.pttEnabled ? `PTT: ${room.pttKey}` : undefined}
        onMain={() => void room.toggleMic()}
        title={t.micDevice}
        devices={room.devices.inputs}
        chosen={room.micId}
        open={menu === 'mic'}
        onCaret={caret('mic')}
        onPick={pick(room.setMic)}
      />
      <DeviceSplit
        state={spkState}
        icon="headphones"
        off={room.deafened}
        label={room.deafened ? t.headphonesOff : t.headphonesOn}
        onMain={() => void room.toggleDeafen()}
        title={t.speakerDevice}
        devices={room.devices.outputs}
        chosen={room.speakerId}
        open={menu === 'spk'}
        onCaret={caret('spk')}
        onPick={pick(room.setSpeaker)}
      />
      <button type="button" className={room.pttEnabled ? 'btn compact on' : 'btn compact'} title={pttLabel} onClick={() => void room.setPttEnabled(!room.pttEnabled)}>
        <Icon name="pushToTalk" />
        <span className="lbl">{pttLabel}</span>
        {room.pttEnabled && <span className="kbd">{room.pttHeld ? `● ${room.pttKey}` : room.pttKey}</span>}
      </button>
      {room.pttEnabled && (
        <button type="button" className={waiting ? 'btn listening' : 'btn'} onClick={() => setWaiting(!waiting)}>
          {waiting ? t.pressKey : t.setKey}
        </button>
      )}
      <button type="button" className={room.noise ? 'btn compact on' : 'btn compact'} title={noiseLabel} onClick={() => void room.setNoise(!room.noise)}>
        <Icon name="noise" />
        <span className="lbl">{noiseLabel}</span>
      </button>
      <SoundEffectsMenu room={room} onToast={onToast} effects={effects} />
      <button type="button" className={sharing ? 'btn compact on' : 'btn compact'} title={shareLabel} onClick={() => void room.toggleShare().then((failed) => failed && onToast(t[failed]))}>
        <Icon name="share" />
        <span className="lbl">{shareLabel}</span>
      </button>
      <span className="spacer" />
      <span className="ctl-sep" />
      <button type="button" className="btn danger" onClick={() => void room.leave()}>
        <Icon name="leave" />
        <span className="lbl">{t.leave}</span>
      </button>
    </div>
  );
}
