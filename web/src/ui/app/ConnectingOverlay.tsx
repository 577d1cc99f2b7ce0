import './app.css';
import { useText } from '../common/textContext';

/**
 * Covers the window while a room is being joined. While the join still runs, the person may give
 * it up: nothing else on the screen can be reached under the cover.
 */
export function ConnectingOverlay({ onCancel }: { onCancel?: (() => void) | undefined }) {
  const t = useText();
  return (
    <div className="connecting-overlay" role="status" aria-live="polite">
      <div className="connecting-box">
        <span className="spinner" aria-hidden="true" />
        <span>{t.connectingRoom}</span>
        {onCancel && (
          <button type="button" className="btn" onClick={onCancel}>
            {t.cancel}
          </button>
        )}
      </div>
    </div>
  );
}
