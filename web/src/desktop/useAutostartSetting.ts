import { useCallback, useEffect, useState } from 'react';
import { browserStorage } from '../api/storage';
import { shellBridge } from './bridge';
import { applyAutostart, setAutostart, type AutostartDeps } from './autostartSetting';

export interface AutostartSurface {
  /** Null until the stored choice has been applied at mount. */
  enabled: boolean | null;
  /** Flips the choice; does nothing in a plain browser or before `enabled` is known. */
  toggle: () => Promise<void>;
  /** Whether the program runs in the shell, which alone can start with the system. */
  supported: boolean;
}

const pageDeps = (): AutostartDeps => ({
  bridge: shellBridge(),
  load: () => import('./autostart'),
  store: browserStorage('localStorage'),
  log: console,
});

/** Applies the stored start-with-the-system choice at mount; the settings switch reads and flips it. */
export function useAutostartSetting(deps: () => AutostartDeps = pageDeps): AutostartSurface {
  const [env] = useState(deps);
  const [enabled, setEnabled] = useState<boolean | null>(null);
  useEffect(() => {
    let live = true;
    void applyAutostart(env).then((on) => {
      if (live) setEnabled(on);
    });
    return () => {
      live = false;
    };
  }, [env]);
  const toggle = useCallback(async () => {
    if (enabled === null || !env.bridge) return;
    if (await setAutostart(env, !enabled)) setEnabled(!enabled);
  }, [env, enabled]);
  return { enabled, toggle, supported: env.bridge !== null };
}
