import type { MenuItem, OpenMenu } from './types';

/** The width every menu is assumed to have; it is never measured. */
export const MENU_WIDTH = 200;
const MARGIN = 8;

/** Estimated height: 34 px per item (separators too), 12 px of padding, 26 px for a title. */
export function menuHeight(items: readonly MenuItem[], title?: string): number {
  return 34 * items.length + 12 + (title ? 26 : 0);
}

export interface Viewport {
  width: number;
  height: number;
}

/**
 * Where the menu box goes, in the zoomed frame's pixels: at the opening point, moved back so
 * that the estimated box ends 8 window pixels inside the window.
 */
export function menuPosition(menu: OpenMenu, zoom: number, viewport: Viewport): { left: number; top: number } {
  const h = menuHeight(menu.items, menu.title);
  return {
    left: Math.min(menu.x, viewport.width - MENU_WIDTH * zoom - MARGIN) / zoom,
    top: Math.min(menu.y, viewport.height - h * zoom - MARGIN) / zoom,
  };
}

/** A menu opens only when it has something to choose. */
export function hasChoices(items: readonly MenuItem[]): boolean {
  return items.some((item) => !item.sep);
}
