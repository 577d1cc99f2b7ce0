import type { TextKey } from '../../i18n';

export interface Accent {
  id: string;
  /** The swatch's colour. */
  color: string;
  labelKey: TextKey;
}

export interface Background {
  id: string;
  /** The swatch's colour: the tint's dark `--panel-3`. */
  color: string;
  labelKey: TextKey;
}

/** The accent colours in the order the settings show them; lime is the stylesheet's default. */
export const ACCENTS: readonly Accent[] = [
  { id: 'lime', color: '#c6e24b', labelKey: 'accentLime' },
  { id: 'violet', color: '#8b7bff', labelKey: 'accentViolet' },
  { id: 'orange', color: '#f5a524', labelKey: 'accentOrange' },
  { id: 'blue', color: '#4f9cff', labelKey: 'accentBlue' },
  { id: 'pink', color: '#ff5fa2', labelKey: 'accentPink' },
  { id: 'teal', color: '#2dd4bf', labelKey: 'accentTeal' },
  { id: 'red', color: '#ff5a5f', labelKey: 'accentRed' },
  { id: 'yellow', color: '#ffd400', labelKey: 'accentYellow' },
  { id: 'emerald', color: '#34d399', labelKey: 'accentEmerald' },
];

/** The background tints in the order the settings show them; navy is the stylesheet's default. */
export const BACKGROUNDS: readonly Background[] = [
  { id: 'navy', color: '#1f2a5c', labelKey: 'bgNavy' },
  { id: 'gray', color: '#383c42', labelKey: 'bgGray' },
  { id: 'lime', color: '#4f5c1f', labelKey: 'accentLime' },
  { id: 'violet', color: '#271f5c', labelKey: 'accentViolet' },
  { id: 'orange', color: '#5c3f1f', labelKey: 'accentOrange' },
  { id: 'blue', color: '#1f3a5c', labelKey: 'accentBlue' },
  { id: 'pink', color: '#5c1f38', labelKey: 'accentPink' },
  { id: 'teal', color: '#1f5c56', labelKey: 'accentTeal' },
  { id: 'red', color: '#5c1f21', labelKey: 'accentRed' },
  { id: 'yellow', color: '#5c521f', labelKey: 'accentYellow' },
  { id: 'emerald', color: '#1f5c47', labelKey: 'accentEmerald' },
];

export const DEFAULT_ACCENT = 'lime';
export const DEFAULT_BACKGROUND = 'navy';

export const isAccentId = (v: unknown): v is string => ACCENTS.some((a) => a.id === v);
export const isBackgroundId = (v: unknown): v is string => BACKGROUNDS.some((b) => b.id === v);
