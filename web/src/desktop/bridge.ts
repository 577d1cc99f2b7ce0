/** A callback channel on which the shell sends messages for one registration. */
export interface ShellChannel {
  readonly id: number;
  close(): void;
}

/** The object the desktop shell injects into the page; absent in a plain browser. */
export interface ShellBridge {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  channel(onMessage: (message: unknown) => void): ShellChannel;
}

const BRIDGE_KEY = '__PARLUNE_SHELL__';

/** The shell's bridge when the page runs inside the shell, else null. */
export function shellBridge(): ShellBridge | null {
  if (typeof window === 'undefined') return null;
  const candidate = (window as unknown as Record<string, unknown>)[BRIDGE_KEY] as Partial<ShellBridge> | undefined;
  return typeof candidate?.invoke === 'function' && typeof candidate.channel === 'function' ? (candidate as ShellBridge) : null;
}
