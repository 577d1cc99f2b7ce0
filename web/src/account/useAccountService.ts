import { useEffect, useMemo, useSyncExternalStore } from 'react';
import type { AccountService } from './accountService';

/** Every account operation and the user as it changes, as the shell's one call gives them. */
export type Account = ReturnType<typeof useAccountService>;

/** The shell's one call: every account operation, the user as it changes, and the session check on mount. */
export function useAccountService(service: AccountService) {
  const user = useSyncExternalStore(service.subscribe, service.user);
  useEffect(() => {
    void service.checkSession();
  }, [service]);
  return useMemo(() => ({ ...service, user }), [service, user]);
}
