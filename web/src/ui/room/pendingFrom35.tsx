// Stand-ins for the room's chat and media panels, which are built on their own: each holds the
// place and takes the inputs of the real one, and shows or does nothing of its own.
import type { TextTable } from '../../i18n';
import type { ShareTile } from '../../room/peerRows';
import type { RoomSurface } from '../../room/useRoomController';

interface PanelProps {
  t: TextTable;
  room: RoomSurface;
  onToast: (text: string) => void;
}

export const ChatPanel = (_: PanelProps) => <div className="chat" />;
export const SoundEffectsMenu = (_: PanelProps) => <div className="effects" />;
export const ShareStage = (_: { t: TextTable; shares: readonly ShareTile[] }) => <div className="share-stage" />;
