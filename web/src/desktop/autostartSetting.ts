import { readItem, writeItem, type KeyValueStore } from '../api/storage';
import type { ShellBridge } from './bridge';
import { AUTOSTART_KEY } from '../api/storageKeys';

export interface AutostartBindings {
  enable(bridge: ShellBridge): Promise<void>;
  disable(bridge: ShellBridge): Promise<void>;
  isEnabled(bridge: ShellBridge): Promise<boolean>;
}

export interface AutostartDeps {
  /** Null in a plain browser: then the choice is off and unsupported. */
  bridge: ShellBridge | null;
  load: () => Promise<AutostartBindings>;
  store: KeyValueStore;
  log: Pick<Console, 'warn'>;
}

/**
 * Applies the stored choice to the shell's entry; on by default, so a first start writes "1".
 * Returns whether the program starts with the system; false when that could not be made so.
 */
export async function applyAutostart(deps: AutostartDeps): Promise<boolean> {
  const { bridge, store } = deps;
  if (!bridge) return false;
  const stored = readItem(store, AUTOSTART_KEY);
  if (stored === null) writeItem(store, AUTOSTART_KEY, '1');
  const on = stored === null || stored === '1';
  try {
    const autostart = await deps.load();
    if (on) await autostart.enable(bridge);
    else if (await autostart.isEnabled(bridge)) await autostart.disable(bridge);
    return on;
  } catch (e) {
    deps.log.warn('autostart', e);
    return false;
  }
}

/** Sets the entry and the stored choice to `on`; returns false, changing nothing stored, when the shell refused. */
export async function setAutostart(deps: AutostartDeps, on: boolean): Promise<boolean> {
  const { bridge, store } = deps;
  if (!bridge) return false;
  try {
    const autostart = await deps.load();
    await (on ? autostart.enable(bridge) : autostart.disable(bridge));
  } catch (e) {
    deps.log.warn('autostart toggle', e);
    return false;
  }
  writeItem(store, AUTOSTART_KEY, on ? '1' : '0');
  return true;
}
