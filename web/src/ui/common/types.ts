import type { WindowRect } from './windowRect';

/** One entry of a menu; lists are built fresh each time a menu opens. A `sep` item is a separator. */
export interface MenuItem {
  label: string;
  onClick?: () => void;
  danger?: boolean;
  disabled?: boolean;
  sep?: boolean;
}

/** An open menu, at window coordinates (the interface zoom not yet taken out). */
export interface OpenMenu {
  x: number;
  y: number;
  items: readonly MenuItem[];
  title?: string;
}

/** A question to confirm; `onYes` runs when the user confirms. */
export interface Confirmation {
  text: string;
  yes: string;
  danger?: boolean;
  onYes: () => void;
}

export interface SelectOption {
  value: string;
  label: string;
}

/** What a menu opens from: a pointer event (its client coordinates) or an anchor element's rectangle. */
export type MenuSource = { clientX: number; clientY: number } | WindowRect;
