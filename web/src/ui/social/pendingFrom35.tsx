// Stand-in for the share stage that is built on its own: it takes the real one's inputs.
import type { TextTable } from '../../i18n';
import type { ShareTile } from '../../room/peerRows';

export const ShareStage = ({ shares }: { t: TextTable; shares: readonly ShareTile[] }) => (
  <div className={`share-stage n${Math.min(shares.length, 4)}`} />
);
