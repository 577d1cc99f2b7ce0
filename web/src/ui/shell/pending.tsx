// Stand-ins for the panels, dialogs and hooks that are built on their own: each holds the place
// and takes the inputs of the real one, and shows or does nothing of its own.
import type * as P from './panelProps';

export const RoomView = (_: P.RoomViewProps) => <div className="room" />;
