import { SHELL_BRIDGE_GLOBAL } from '../api/isDesktop';

/** A callback channel on which the shell sends messages for one registration. */
export interface ShellChannel {
  readonly id: number;
  close(): void;
}

/** Beside raw bytes, a command's other arguments travel as headers. */
export interface InvokeOptions {
  headers: Record<string, string>;
}

/** What the bindings of the shell's services use. */
export interface ShellBridge {
  invoke(cmd: string, args?: Record<string, unknown> | Uint8Array, options?: InvokeOptions): Promise<unknown>;
  channel(onMessage: (message: unknown) => void): ShellChannel;
}

/** The object the desktop shell injects into its pages; absent in a plain browser. */
export interface InjectedBridge {
  invoke(cmd: string, args?: unknown, options?: InvokeOptions): Promise<unknown>;
  transformCallback(fn: (message: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
}

function isInjectedBridge(value: unknown): value is InjectedBridge {
  const b = value as Partial<InjectedBridge> | null | undefined;
  return (
    typeof b?.invoke === 'function' &&
    typeof b.transformCallback === 'function' &&
    typeof b.unregisterCallback === 'function'
  );
}

/** The shell's bridge when the page runs inside the shell, else null. */
export function shellBridge(): ShellBridge | null {
  if (typeof window === 'undefined') return null;
  const injected = (window as unknown as Record<string, unknown>)[SHELL_BRIDGE_GLOBAL];
  return isInjectedBridge(injected) ? adaptBridge(injected) : null;
}

export function adaptBridge(injected: InjectedBridge): ShellBridge {
  return {
    invoke: (cmd, args, options) => injected.invoke(cmd, args, options),
    channel(onMessage) {
      const id = injected.transformCallback(onMessage);
      return { id, close: () => injected.unregisterCallback(id) };
    },
  };
}
