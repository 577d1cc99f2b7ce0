import { useCallback, useEffect, useState } from 'react';
import type { UpdateState } from '../../desktop/updateService';
import type { RoomStatus } from '../../room/roomController';

/** An update waits while a room is open; a room still connecting does not hold it back. */
export function isUpdateDue(available: UpdateState['available'], roomStatus: RoomStatus): boolean {
  return available !== null && roomStatus !== 'connected' && roomStatus !== 'reconnecting';
}

export interface UpdateFlow {
  /** Whether the update screen shows. */
  due: boolean;
  /**
   * After a failed installation: the person goes on without the update. Its version is not
   * offered again in this run; another version a check finds is, and the next start offers it again.
   */
  leave: () => void;
}

/**
 * Whether the update screen shows; installs as soon as the update becomes due. A failed
 * installation is not retried by itself while the update stays due: the screen's button does that.
 */
export function useUpdateFlow(update: UpdateState & { install: () => Promise<void> }, roomStatus: RoomStatus): UpdateFlow {
  const [left, setLeft] = useState<string | null>(null);
  const { available, installing, error, install } = update;
  const due = isUpdateDue(available, roomStatus) && available?.version !== left;
  useEffect(() => {
    if (due && !installing && error === null) void install();
    // Only a change of the due value starts an installation.
  }, [due]);
  const version = available?.version ?? null;
  const failed = error !== null && !installing;
  const leave = useCallback(() => {
    if (failed) setLeft(version);
  }, [failed, version]);
  return { due, leave };
}
