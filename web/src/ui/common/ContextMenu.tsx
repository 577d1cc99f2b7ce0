import { interfaceZoom } from './zoom';
import { menuPosition } from './menuPosition';
import type { MenuItem, OpenMenu } from './types';

export interface ContextMenuProps {
  menu: OpenMenu | null;
  onClose: () => void;
}

export function ContextMenu({ menu, onClose }: ContextMenuProps) {
  if (!menu) return null;
  const { left, top } = menuPosition(menu, interfaceZoom(), { width: window.innerWidth, height: window.innerHeight });
  const choose = (item: MenuItem) => {
    if (item.disabled) return;
    // Closed first: an action that opens something else finds the menu gone.
    onClose();
    item.onClick?.();
  };
  return (
    <div
      className="menu ctx"
      style={{ left, top }}
      onClick={(e) => e.stopPropagation()}
      onContextMenu={(e) => e.preventDefault()}
    >
      {menu.title ? <div className="menu-title ctx-title">{menu.title}</div> : null}
      {menu.items.map((item, i) =>
        item.sep ? (
          <div key={i} className="menu-sep" />
        ) : (
          <button
            key={i}
            type="button"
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
