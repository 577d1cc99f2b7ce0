import type { SelectOption } from '../common';

/** The slider's ends, in dB. */
export const GATE_MIN_DB = -70;
export const GATE_MAX_DB = -20;

/** Where a dB value lies on the gate's scale, in percent: −70 dB at the left end, −20 dB at the right. */
export function gatePercent(db: number): number {
  return Math.min(100, Math.max(0, ((db + 70) / 50) * 100));
}

/**
 * The options of a device select: the system default first, then every device with an id of its
 * own, named by its label or, before the microphone permission, by the row's text and its position.
 */
export function deviceOptions(devices: readonly Pick<MediaDeviceInfo, 'deviceId' | 'label'>[], rowLabel: string, systemDefault: string): SelectOption[] {
  const listed = devices.filter((d) => d.deviceId && d.deviceId !== 'default');
  return [
    { value: '', label: systemDefault },
    ...listed.map((d, i) => ({ value: d.deviceId, label: d.label.trim() || `${rowLabel} ${i + 1}` })),
  ];
}

/** The account card's initials: "?" without a word, the first two characters of one, the first of two. */
export function cardInitials(name: string | undefined): string {
  const words = (name ?? '').trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return '?';
  const text = words.length === 1 ? [...words[0]!].slice(0, 2).join('') : words.slice(0, 2).map((w) => [...w][0]).join('');
  return text.toUpperCase();
}
