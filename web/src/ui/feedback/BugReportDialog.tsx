import { useState, type FormEvent } from 'react';
import { ApiError } from '../../api/apiError';
import { isDesktop } from '../../api/isDesktop';
import { reportPlatform } from '../../api/reportPlatform';
import { roomApi } from '../../page/api';
import { APP_VERSION } from '../../config';
import type { TextKey } from '../../i18n';
import { useEscapeKey } from '../common/useEscapeKey';
import { ModalFrame } from '../common/ModalFrame';
import { useText } from '../common/textContext';

/** The longest report, in UTF-16 code units as the webview's input counts them. */
export const REPORT_MAX = 4000;

export interface BugReportDialogProps {
  context: string;
  onClose: () => void;
  onToast: (text: string) => void;
}

/** A free-text bug report with the version, the platform and the screen it was written on. */
export function BugReportDialog({ context, onClose, onToast }: BugReportDialogProps) {
  const t = useText();
  const [text, setText] = useState('');
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<TextKey | null>(null);
  useEscapeKey(onClose);

  const send = async (e: FormEvent) => {
    e.preventDefault();
    const message = text.trim();
    if (!message || sending) return;
    setSending(true);
    setError(null);
    try {
      await roomApi.feedback({ message, version: APP_VERSION, platform: reportPlatform(isDesktop, navigator), context });
      onToast(t.reportSent);
      onClose();
    } catch (failure) {
      setError(failure instanceof ApiError && failure.code === 'rate_limited' ? 'errTooMany' : 'errNetwork');
    } finally {
      setSending(false);
    }
  };

  return (
    <ModalFrame className="report-modal" onClose={onClose}>
      <h2>{t.reportBug}</h2>
      <p className="lead">{t.reportBugLead}</p>
      <form onSubmit={(e) => void send(e)}>
        <div className="field">
          <textarea
            rows={6}
            maxLength={REPORT_MAX}
            autoFocus
            placeholder={t.reportPlaceholder}
            aria-label={t.reportBug}
            value={text}
            onChange={(e) => setText(e.target.value)}
          />
        </div>
        {error && <div className="error">{t[error]}</div>}
        <button type="submit" className="btn primary" disabled={sending || !text.trim()}>
          {sending ? '…' : t.reportSend}
        </button>
      </form>
      <div className="modal-actions center">
        <button type="button" className="btn" onClick={onClose}>
          {t.close}
        </button>
      </div>
    </ModalFrame>
  );
}
