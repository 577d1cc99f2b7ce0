import type { MenuItem } from '../common';

/** A menu's items and its title, ready for the shell's context menu. */
export interface BuiltMenu {
  items: MenuItem[];
  title?: string;
}
