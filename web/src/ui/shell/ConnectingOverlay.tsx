import type { TextTable } from '../../i18n';
import './shell.css';

/** Covers the window while a room is being joined. */
export function ConnectingOverlay({ t }: { t: TextTable }) {
  return (
    <div className="connecting-overlay" role="status" aria-live="polite">
      <div className="connecting-box">
        <span className="spinner" aria-hidden="true" />
        <span>{t.connectingRoom}</span>
      </div>
    </div>
  );
}
