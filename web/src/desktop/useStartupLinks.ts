import { useEffect, useRef, useState } from 'react';
import type { Invite } from '../crypto/inviteCode';
import { shellBridge } from './bridge';
import { watchStartupLinks, type StartupLinksDeps } from './startupLinks';

const pageDeps = (): StartupLinksDeps => ({ bridge: shellBridge(), load: () => import('./deepLink') });

/**
 * Calls `onInvite` with the invite of the links the program was started with and of each later
 * second launch, from mount until unmount; the latest render's callback is the one called.
 * In a plain browser it does nothing.
 */
export function useStartupLinks(onInvite: (invite: Invite) => void, deps: () => StartupLinksDeps = pageDeps): void {
  const latest = useRef(onInvite);
  latest.current = onInvite;
  const [env] = useState(deps);
  useEffect(() => watchStartupLinks(env, (invite) => latest.current(invite)), [env]);
}
