import type { SavedRoom } from '../../account/roomList';
import type { TextTable } from '../../i18n';
import type { BuiltMenu } from './builtMenu';

export interface SavedRoomMenuActions {
  open(saved: SavedRoom): void;
  copyCode(saved: SavedRoom): void;
  forget(saved: SavedRoom): void;
}

/** A saved room's menu; `openCode` is the open room's code while in a room, else null. */
export function savedRoomMenu(t: TextTable, openCode: string | null, saved: SavedRoom, act: SavedRoomMenuActions): BuiltMenu {
  return {
    title: saved.title,
    items: [
      { label: t.join, disabled: openCode === saved.room, onClick: () => act.open(saved) },
      { label: t.copyCode, onClick: () => act.copyCode(saved) },
      { label: '', sep: true },
      { label: t.forget, danger: true, onClick: () => act.forget(saved) },
    ],
  };
}
