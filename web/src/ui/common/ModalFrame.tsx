import { useRef, type ReactNode } from 'react';
import { Icon } from '../look/Icon';
import { useFocusHold } from './focusHold';
import { useText } from './textContext';

/**
 * A dialog over the backdrop with its close button: a click on the backdrop itself closes it,
 * a click inside (or inside a dialog opened over it) does not.
 */
export function ModalFrame({ className, onClose, children }: { className: string; onClose: () => void; children: ReactNode }) {
  const t = useText();
  const box = useRef<HTMLDivElement>(null);
  useFocusHold(box);
  return (
    <div className="modal-backdrop" onClick={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={box} className={`modal ${className}`} role="dialog" aria-modal="true" onClick={(e) => e.stopPropagation()}>
        <button type="button" className="modal-x" title={t.close} aria-label={t.close} onClick={() => onClose()}>
          <Icon name="close" />
        </button>
        {children}
      </div>
    </div>
  );
}
