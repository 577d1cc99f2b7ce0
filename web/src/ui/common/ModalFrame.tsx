import type { ReactNode } from 'react';
import type { TextTable } from '../../i18n';
import { Icon } from '../look/Icon';

/**
 * A dialog over the backdrop with its close button: a click on the backdrop itself closes it,
 * a click inside (or inside a dialog opened over it) does not.
 */
export function ModalFrame({ t, className, onClose, children }: { t: TextTable; className: string; onClose: () => void; children: ReactNode }) {
  return (
    <div className="modal-backdrop" onClick={(e) => e.target === e.currentTarget && onClose()}>
      <div className={`modal ${className}`} onClick={(e) => e.stopPropagation()}>
        <button type="button" className="modal-x" title={t.close} aria-label={t.close} onClick={() => onClose()}>
          <Icon name="close" />
        </button>
        {children}
      </div>
    </div>
  );
}
