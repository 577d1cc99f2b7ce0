// What the room screen derives from the controller's fields, apart from drawing it.
import type { TextKey } from '../../i18n';


export type Tone = 'ok' | 'warn' | 'bad' | 'dim';

/** Below the first bound a value is fine, below the second a warning, else bad. */
export const TONE_BOUNDS = {
  rtt: [80, 160],
  lossPct: [1, 5],
  jitterMs: [20, 50],
} as const;

/** The tone of a measured statistic; an unmeasured one is dim. */
export function toneOf(column: keyof typeof TONE_BOUNDS, value: number | undefined): Tone {
  if (value === undefined || !Number.isFinite(value)) return 'dim';
  const [ok, warn] = TONE_BOUNDS[column];
  return value < ok ? 'ok' : value < warn ? 'warn' : 'bad';
}

/** The first two characters (code points) of a trimmed name in capitals; `fallback` for an empty name. */
export function initials(name: string, fallback = ''): string {
  const two = Array.from(name.trim()).slice(0, 2).join('');
  return two ? two.toUpperCase() : fallback;
}

/** The size the head shows: the room's own when it reports one, else the shell's; 0 is no limit. */
export const roomSize = (reported: number | undefined, fallback: number) => (reported === undefined ? fallback : reported);

const ADMIN_ERRORS: ReadonlyMap<string, TextKey> = new Map([
  ['account_required', 'errAccountRequired'],
  ['persistent_required', 'errPersistentRequired'],
  ['forbidden', 'errForbidden'],
]);

/** The text key of a room administration error code. */
export const adminErrorKey = (code: string): TextKey => ADMIN_ERRORS.get(code) ?? 'errNetwork';

/** The local date of the room's persistence end; empty when there is none or it is no date. */
export function persistentDate(value: number | string | null | undefined): string {
  if (value === null || value === undefined || value === '') return '';
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleDateString();
}

export interface DeviceEntry {
  id: string;
  label: string;
}

/**
 * A device menu's choices after the system default: the real devices (not the empty and
 * "default" ids), each by its label or, unlabelled, by the menu title and its place among them.
 */
export function deviceEntries(devices: readonly Pick<MediaDeviceInfo, 'deviceId' | 'label'>[], title: string): DeviceEntry[] {
  return devices
    .filter((d) => d.deviceId !== '' && d.deviceId !== 'default')
    .map((d, i) => ({ id: d.deviceId, label: d.label.trim() || `${title} ${i + 1}` }));
}
