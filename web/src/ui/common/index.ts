export { ConfirmDialog, type ConfirmDialogProps } from './ConfirmDialog';
export { ContextMenu, type ContextMenuProps } from './ContextMenu';
export { RadioGroup, type RadioGroupProps } from './RadioGroup';
export { SelectMenu, type SelectMenuProps } from './SelectMenu';
export { ShellPortal } from './ShellPortal';
export type { Confirmation, MenuItem, MenuSource, OpenMenu, SelectOption } from './types';
export { useContextMenuState, type ContextMenuState } from './useContextMenuState';
export { windowRect, type WindowRect } from './windowRect';
export { interfaceZoom } from './zoom';
