import type { TextTable } from '../../i18n';
import type { Friend } from '../../social/friendLists';
import type { MenuItem } from '../common';
import type { BuiltMenu } from './builtMenu';

export interface FriendMenuActions {
  openDm(friend: Friend): void;
  invite(friend: Friend): void;
  confirmRemove(friend: Friend): void;
  confirmBlock(friend: Friend): void;
}

/** The menu of a friend in the rail; inviting needs an open room and the friend online. */
export function friendMenu(t: TextTable, inRoom: boolean, friend: Friend, act: FriendMenuActions): BuiltMenu {
  const items: MenuItem[] = [{ label: t.dmMenu, onClick: () => act.openDm(friend) }];
  if (inRoom && friend.online) items.push({ label: t.inviteToRoom, onClick: () => act.invite(friend) });
  items.push(
    { label: t.removeFriend, onClick: () => act.confirmRemove(friend) },
    { label: t.blockUser, danger: true, onClick: () => act.confirmBlock(friend) },
  );
  return { title: friend.displayName, items };
}
