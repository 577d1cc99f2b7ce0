import { useEffect, useRef, type KeyboardEvent } from 'react';
import { focusables, moveFocus } from './focusHold';
import { useKeepInside } from './keepInside';
import { interfaceZoom } from './zoom';
import { menuPosition } from './menuPosition';
import type { MenuItem, OpenMenu } from './types';
import { shortText, TITLE_SHOWN } from './peerText';

export interface ContextMenuProps {
  menu: OpenMenu | null;
  onClose: () => void;
}

/** Arrow keys, Home, End and Tab move among a list's items; a list handles them itself. */
export function listKeys(e: KeyboardEvent<HTMLElement>): void {
  const items = focusables(e.currentTarget);
  const steps: Record<string, () => void> = {
    ArrowDown: () => moveFocus(items, 1),
    ArrowUp: () => moveFocus(items, -1),
    Tab: () => moveFocus(items, e.shiftKey ? -1 : 1),
    Home: () => items[0]?.focus(),
    End: () => items.at(-1)?.focus(),
  };
  const step = steps[e.key];
  if (!step) return;
  e.preventDefault();
  step();
}

export function ContextMenu({ menu, onClose }: ContextMenuProps) {
  const box = useRef<HTMLDivElement>(null);
  // An opened menu takes the focus, so the keyboard that opened it reaches its items; when it
  // closes, the focus goes back to where it was.
  useEffect(() => {
    const el = box.current;
    if (!menu || !el) return;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    focusables(el)[0]?.focus({ preventScroll: true });
    return () => {
      const now = document.activeElement;
      if (before?.isConnected && (!now || now === document.body || el.contains(now))) before.focus({ preventScroll: true });
    };
  }, [menu]);
  // Placed first by the estimate of its height; what is drawn (items and title a little taller
  // than estimated) is then moved back inside the window.
  const shift = useKeepInside(box, menu);
  if (!menu) return null;
  const placed = menuPosition(menu, interfaceZoom(), { width: window.innerWidth, height: window.innerHeight });
  const left = placed.left + shift.dx;
  const top = placed.top + shift.dy;
  const choose = (item: MenuItem) => {
    if (item.disabled) return;
    // Closed first: an action that opens something else finds the menu gone.
    onClose();
    item.onClick?.();
  };
  return (
    <div
      ref={box}
      className="menu ctx"
      role="menu"
      style={{ left, top }}
      onKeyDown={listKeys}
      onClick={(e) => e.stopPropagation()}
      onContextMenu={(e) => e.preventDefault()}
    >
      {menu.title ? (
        <div className="menu-title ctx-title" dir="auto">
          {shortText(menu.title, TITLE_SHOWN)}
        </div>
      ) : null}
      {menu.items.map((item, i) =>
        item.sep ? (
          <div key={i} className="menu-sep" />
        ) : (
          <button
            key={i}
            type="button"
            role="menuitem"
            className={item.danger ? 'danger' : undefined}
            disabled={item.disabled}
            onClick={() => choose(item)}
          >
            {item.label}
          </button>
        ),
      )}
    </div>
  );
}
