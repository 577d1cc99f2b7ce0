import type { UpdateState } from '../../desktop/updateService';
import { fill, type TextTable } from '../../i18n';
import './update.css';
import { useText } from '../common/textContext';

export interface UpdateScreenProps {
  update: UpdateState;
  install: () => unknown;
  /** Goes on without the update, after a failed installation. */
  leave: () => void;
}

const percentOf = (progress: number | null) => Math.round(100 * (progress ?? 0));

function statusText(t: TextTable, { progress, installing, error }: UpdateState): string {
  if (error !== null) return t.updateFailed;
  if (progress !== null && progress >= 1) return `${t.updateInstalling}…`;
  if (!installing) return '';
  return progress === null ? `${t.updating}…` : `${t.updating} ${percentOf(progress)}%`;
}

/** Covers the interface while an update is due; the notes come from the unsigned manifest, so they stay plain text. */
export function UpdateScreen({ update, install, leave }: UpdateScreenProps) {
  const t = useText();
  const { available, progress, installing, error } = update;
  const notes = available?.notes ?? '';
  return (
    <div className="update-screen">
      <div className="update-card">
        <h1>{t.updateRequired}</h1>
        <p>{fill(t.updateReady, { v: available?.version ?? '' })}</p>
        {notes !== '' && (
          <div className="update-notes">
            <small className="mono">{t.updateNotes}</small>
            <p>{notes}</p>
          </div>
        )}
        <div className="update-progress">
          <div style={{ width: `${percentOf(progress)}%` }} />
        </div>
        <div className="update-status">{statusText(t, update)}</div>
        <div className="update-actions">
          {(error !== null || !installing) && (
            <button type="button" className="btn primary" onClick={() => void install()}>
              {error !== null ? t.retry : t.updateNow}
            </button>
          )}
          {error !== null && !installing && (
            <button type="button" className="btn" onClick={leave}>
              {t.updateLater}
            </button>
          )}
        </div>
      </div>
    </div>
  );
}
