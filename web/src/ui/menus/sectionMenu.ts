import type { TextTable } from '../../i18n';
import type { MenuItem } from '../common';
import type { BuiltMenu } from './builtMenu';

/** The sidebar's section of saved rooms; the friends rail passes "friends". */
export const ROOMS_SECTION = 'rooms';

export interface SectionMenuContext {
  t: TextTable;
  signedIn: boolean;
  pendingCount: number;
}

export interface SectionMenuActions {
  /** Leaves the open room, when one is open: the view then turns home, where a room is opened. */
  leaveRoom(): void;
  focusRail(focus: 'add' | 'requests'): void;
  signIn(): void;
}

/** A section heading's menu, without a title. */
export function sectionMenu(ctx: SectionMenuContext, section: string, act: SectionMenuActions): BuiltMenu {
  const { t } = ctx;
  if (section === ROOMS_SECTION) return { items: [{ label: t.openRoom, onClick: act.leaveRoom }] };
  const items: MenuItem[] = [{ label: t.addFriendCtx, onClick: () => (ctx.signedIn ? act.focusRail('add') : act.signIn()) }];
  if (ctx.signedIn && ctx.pendingCount > 0) items.push({ label: t.requests, onClick: () => act.focusRail('requests') });
  return { items };
}
