import './app.css';
import { useText } from '../common/textContext';

/** Covers the window while a room is being joined. */
export function ConnectingOverlay() {
  const t = useText();
  return (
    <div className="connecting-overlay" role="status" aria-live="polite">
      <div className="connecting-box">
        <span className="spinner" aria-hidden="true" />
        <span>{t.connectingRoom}</span>
      </div>
    </div>
  );
}
