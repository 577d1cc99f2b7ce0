import { useCallback, useEffect, useState } from 'react';
import { hasChoices } from './menuPosition';
import { listenWhileOpen } from './outsideListeners';
import type { MenuItem, MenuSource, OpenMenu } from './types';

export interface ContextMenuState {
  menu: OpenMenu | null;
  open: (source: MenuSource, items: readonly MenuItem[], title?: string) => void;
  close: () => void;
}

/**
 * The one open menu of its owner. A pointer event opens it at the pointer; an anchor rectangle
 * under the anchor's right edge. Escape, a resize, and a click or context-menu request anywhere
 * close it.
 */
export function useContextMenuState(): ContextMenuState {
  const [menu, setMenu] = useState<OpenMenu | null>(null);

  const open = useCallback((source: MenuSource, items: readonly MenuItem[], title?: string) => {
    if (!hasChoices(items)) return;
    const at = 'clientX' in source ? { x: source.clientX, y: source.clientY } : { x: source.right, y: source.bottom + 4 };
    setMenu({ ...at, items, title });
  }, []);
  const close = useCallback(() => setMenu(null), []);

  useEffect(() => {
    if (!menu) return;
    return listenWhileOpen(window, close, [
      ['click', close],
      ['contextmenu', close],
    ]);
  }, [menu, close]);

  return { menu, open, close };
}
