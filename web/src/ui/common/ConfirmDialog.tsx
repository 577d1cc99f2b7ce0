import { useEffect, useRef } from 'react';
import { useFocusHold } from './focusHold';
import type { Confirmation } from './types';
import { useText } from './textContext';

export interface ConfirmDialogProps {
  state: Confirmation;
  onClose: () => void;
}

export function ConfirmDialog({ state, onClose }: ConfirmDialogProps) {
  const t = useText();
  const yesButton = useRef<HTMLButtonElement>(null);
  const box = useRef<HTMLDivElement>(null);
  useFocusHold(box, yesButton);
  // The confirmation this dialog already confirmed: one Enter reaches both the focused button
  // and the window's listener, and a doubled action (leave and join, a deletion) must not run.
  const confirmed = useRef<Confirmation | null>(null);

  const confirm = () => {
    if (confirmed.current === state) return;
    confirmed.current = state;
    state.onYes();
    onClose();
  };

  useEffect(() => {
    yesButton.current?.focus();
  }, [state]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onClose();
      else if (e.key === 'Enter') {
        // Keeps the focused button from turning the same press into a click.
        e.preventDefault();
        confirm();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  });

  return (
    <div className="modal-backdrop" onClick={onClose}>
      <div ref={box} className="modal confirm" role="alertdialog" aria-modal="true" onClick={(e) => e.stopPropagation()}>
        <p>{state.text}</p>
        <div className="modal-actions">
          <button type="button" className="btn" onClick={onClose}>
            {t.cancel}
          </button>
          <button ref={yesButton} type="button" className={state.danger ? 'btn danger' : 'btn primary'} onClick={confirm}>
            {state.yes}
          </button>
        </div>
      </div>
    </div>
  );
}
