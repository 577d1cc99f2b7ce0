import { useEffect } from 'react';
import type { UpdateState } from '../../desktop/updateService';
import type { RoomStatus } from '../../room/roomController';

/** An update waits while a room is open; a room still connecting does not hold it back. */
export function isUpdateDue(available: UpdateState['available'], roomStatus: RoomStatus): boolean {
  return available !== null && roomStatus !== 'connected' && roomStatus !== 'reconnecting';
}

/**
 * Whether the update screen shows; installs as soon as the update becomes due. A failed
 * installation is not retried by itself while the update stays due: the screen's button does that.
 */
export function useUpdateFlow(update: UpdateState & { install: () => Promise<void> }, roomStatus: RoomStatus): boolean {
  const due = isUpdateDue(update.available, roomStatus);
  const { installing, error, install } = update;
  useEffect(() => {
    if (due && !installing && error === null) void install();
    // Only a change of the due value starts an installation.
  }, [due]);
  return due;
}
