import { deviceEntries } from './roomValues';
import { useText } from '../common/textContext';

export interface DeviceMenuProps {
  title: string;
  devices: readonly Pick<MediaDeviceInfo, 'deviceId' | 'label'>[];
  /** The chosen device; empty for the system default. */
  chosen: string;
  onPick: (deviceId: string) => void;
}

/** The choice of a microphone or a speaker, opening upwards from its control. */
export function DeviceMenu({ title, devices, chosen, onPick }: DeviceMenuProps) {
  const t = useText();
  const entries = [{ id: '', label: t.systemDefault }, ...deviceEntries(devices, title)];
  return (
    <div className="menu up" onClick={(e) => e.stopPropagation()}>
      <div className="menu-title">{title}</div>
      {entries.map((d) => (
        <button key={d.id} type="button" className={d.id === chosen ? 'on' : undefined} onClick={() => onPick(d.id)}>
          {d.label}
        </button>
      ))}
    </div>
  );
}
