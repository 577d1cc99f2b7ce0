/** The name under which the native shell injects its command bridge into the page. */
export const SHELL_BRIDGE_GLOBAL = '__PARLUNE_BRIDGE__';

export function hasShellBridge(win: object | undefined): boolean {
  if (!win) return false;
  const bridge = (win as Record<string, unknown>)[SHELL_BRIDGE_GLOBAL];
  return typeof bridge === 'object' && bridge !== null;
}

/** Decided once at load: inside the native shell, or a plain browser. */
export const isDesktop: boolean = hasShellBridge(typeof window === 'undefined' ? undefined : window);
