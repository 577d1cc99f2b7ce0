import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import type { ErrorReporter } from '../api/errorReporter';
import { shellBridge } from './bridge';
import { UpdateService, type UpdateServiceDeps, type UpdateState } from './updateService';

export type { UpdateState } from './updateService';

export interface UpdateSurface extends UpdateState {
  /** Downloads and installs the update found last, then restarts the program; resolves when the attempt has ended. */
  install: () => Promise<void>;
  /** Checks once; true when the check got an answer, false when it failed or the shell is absent. */
  check: () => Promise<boolean>;
}

const pageDeps = (report: ErrorReporter['report']): UpdateServiceDeps => ({
  bridge: shellBridge(),
  loadUpdater: () => import('./updater'),
  loadProcess: () => import('./process'),
  report,
  log: console,
  network: window,
});

/**
 * The shell's one update service: checks at mount, every 30 minutes, when the network returns,
 * and retries failed checks, until unmounted. Failed installations are reported through `report`.
 * In a plain browser it stays in its initial state and calls nothing.
 */
export function useUpdateService(
  report: ErrorReporter['report'],
  deps: (report: ErrorReporter['report']) => UpdateServiceDeps = pageDeps,
): UpdateSurface {
  const latestReport = useRef(report);
  latestReport.current = report;
  const [service] = useState(() => new UpdateService(deps((level, message) => latestReport.current(level, message))));
  useEffect(() => service.startSchedule(), [service]);
  const state = useSyncExternalStore(service.subscribe, service.getSnapshot);
  return useMemo(() => ({ ...state, install: service.install, check: service.check }), [service, state]);
}
