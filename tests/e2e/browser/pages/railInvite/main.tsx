// The friends rail over the page's real account, friends service and room controller. The
// shell's steps for sending and opening an invitation are built elsewhere; here they are the
// plain calls: seal the code for the friend, and open, acknowledge and join.
import { createElement, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { useAccountService } from '../../../../../web/src/account/useAccountService';
import { formatInviteCode } from '../../../../../web/src/crypto/inviteCode';
import { textsFor } from '../../../../../web/src/i18n';
import { useRoomController } from '../../../../../web/src/room/useRoomController';
import type { Friend, RoomInvite } from '../../../../../web/src/social/friendLists';
import { openForUser } from '../../../../../web/src/page/friends';
import { useFriendsService } from '../../../../../web/src/social/useFriendsService';
import { pageServices } from '../../../../../web/src/page/shellServices';
import { isInRoom } from '../../../../../web/src/ui/app/viewRules';
import { FriendsRail } from '../../../../../web/src/ui/social/FriendsRail';
import { TextContext } from '../../../../../web/src/ui/common/textContext';

const services = pageServices();
const t = textsFor('en');
const nothing = () => {};
const rail = {
  events: [] as string[],
  status: 'idle',
  roomCode: null as string | null,
  signIn: (email: string, password: string) => services.account.login(email, password, true).then(() => null),
  openRoom: (_title: string): Promise<unknown> => Promise.resolve(null),
};
(window as unknown as { rail: typeof rail }).rail = rail;

function Rail() {
  const account = useAccountService(services.account);
  const user = account.user;
  const [media] = useState(() => ({ pttKey: 'F8', noise: false }));
  const room = useRoomController(media, services.roomDeps);
  const inRoom = isInRoom(room.status);
  const presence = inRoom && room.invite ? { code: room.invite.room, title: room.title } : null;
  const fr = useFriendsService(services.friends, user, account, presence);
  const name = user?.displayName ?? 'someone';
  Object.assign(rail, {
    status: room.status,
    roomCode: room.invite?.room ?? null,
    openRoom: (title: string) => room.join({ name, micOn: false, noise: false, title }),
  });

  const invite = (friend: Friend) => {
    if (!room.invite) return;
    fr.invite(friend, room.invite.room, formatInviteCode(room.invite)).then(
      () => rail.events.push(`invited ${friend.displayName}`),
      (e: { code?: string }) => rail.events.push(`invite failed ${e.code}`),
    );
  };
  const join = async (entry: RoomInvite) => {
    const code = await openForUser(entry.blob);
    if (!code) return void rail.events.push('unreadable invitation');
    void fr.ack(entry.id).catch(nothing);
    await room.join({ invite: code, name, micOn: false, noise: false });
  };

  return createElement(FriendsRail, {
    user, fr: user ? fr : null, focus: null, onFocusDone: nothing,
    onInviteFriend: inRoom ? invite : null, onRemoveFriend: nothing, onOpen: nothing, unread: new Map(),
    onFriendMenu: nothing, onSectionMenu: nothing, onJoinInvite: (entry) => void join(entry),
    onToast: (text) => rail.events.push(`toast ${text}`), onProfile: nothing, onSignIn: nothing,
  });
}

createRoot(document.getElementById('root')!).render(createElement(TextContext, { value: t }, createElement(Rail)));
