/** What the zoom depends on: the window's inner size and the screen's width (0 when unknown). */
export interface ZoomInput {
  innerWidth: number;
  innerHeight: number;
  screenWidth: number;
}

/**
 * The frame's zoom as written into `--ui-zoom`, or null for a window too small to judge (the last
 * value then stays). Never past the screen's own ratio to a 1920-pixel screen, never beyond 1.8,
 * never below 0.7.
 */
export function uiZoom({ innerWidth, innerHeight, screenWidth }: ZoomInput): string | null {
  if (innerWidth < 200 || innerHeight < 200) return null;
  const screen = Math.max(1, (screenWidth > 0 ? screenWidth : 1920) / 1920);
  const fit = Math.max(0.7, Math.min(innerWidth / 1280, innerHeight / 860));
  return Math.min(screen, 1.8, fit).toFixed(3);
}

export function applyUiZoom(win: Window = window): void {
  const zoom = uiZoom({ innerWidth: win.innerWidth, innerHeight: win.innerHeight, screenWidth: win.screen?.width ?? 0 });
  if (zoom !== null) win.document.documentElement.style.setProperty('--ui-zoom', zoom);
}
