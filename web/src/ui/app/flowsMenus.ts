import type { SavedRoom } from '../../account/roomList';
import type { AdminResult } from '../../room/connection/roomAdmin';
import { formatInviteCode } from '../../crypto/inviteCode';
import type { PeerRow } from '../../room/peers/peerRows';
import type { Friend } from '../../social/friendLists';
import type { MenuSource } from '../common';
import { friendMenu, peerMenu, savedRoomMenu, sectionMenu, type BuiltMenu } from '../menus';
import type { ShellHandle } from './shellHandle';

interface MenuOps {
  openSavedRoom(saved: SavedRoom): Promise<void>;
  openDm(friend: Friend): void;
  inviteFriend(friend: Friend): Promise<void>;
  requestFriend(uid: string): Promise<void>;
  wasAsked(uid: string): boolean;
  confirmRemoveFriend(friend: Friend): void;
  confirmBlock(friend: Friend): void;
}

/** The shell's four context menus, each built from the state as it is when it opens. */
export function menuFlows(shell: ShellHandle, ops: MenuOps) {
  const show = (source: MenuSource, menu: BuiltMenu) => shell.openMenu(source, menu.items, menu.title);
  const signIn = () => shell.openAccount('login');

  /** Every moderation action waits for the service's answer; only a refusal or a failure is said. */
  const moderated = (action: () => Promise<AdminResult>) => {
    void action().then((code) => {
      if (code !== null) shell.toast(code === 'forbidden' ? shell.t().errForbidden : shell.t().errNetwork);
    });
  };

  function peerMenuAt(source: MenuSource, peer: PeerRow): void {
    const room = shell.room();
    const menu = peerMenu(
      {
        t: shell.t(),
        myId: shell.userId(),
        friendIds: new Set(shell.friends().map((f) => f.id)),
        asked: ops.wasAsked,
        myRole: room.myRole,
        persistent: room.roomInfo?.persistent === true,
      },
      peer,
      {
        setVolume: (identity, volume) => shell.room().setPeerVolume(identity, volume),
        signIn,
        requestFriend: (uid) => void ops.requestFriend(uid),
        moderate: (identity, what) => moderated(() => shell.room().moderate(identity, what)),
        setAdmin: (cid, admin) => moderated(() => shell.room().setAdmin(cid, admin)),
        kick: (identity) => moderated(() => shell.room().kick(identity)),
        ban: (identity) => moderated(() => shell.room().ban(identity)),
      },
    );
    show(source, menu);
  }

  function friendMenuAt(source: MenuSource, friend: Friend): void {
    show(
      source,
      friendMenu(shell.t(), shell.inRoom(), friend, {
        openDm: ops.openDm,
        invite: (f) => void ops.inviteFriend(f),
        confirmRemove: ops.confirmRemoveFriend,
        confirmBlock: ops.confirmBlock,
      }),
    );
  }

  function sectionMenuAt(source: MenuSource, section: string): void {
    show(
      source,
      sectionMenu({ t: shell.t(), signedIn: shell.userId() !== null, pendingCount: shell.pendingCount() }, section, {
        leaveRoom: () => void (shell.inRoom() && shell.room().leave()),
        focusRail: shell.setRailFocus,
        signIn,
      }),
    );
  }

  function savedRoomMenuAt(source: MenuSource, saved: SavedRoom): void {
    const openCode = shell.inRoom() ? shell.room().invite?.room ?? null : null;
    show(
      source,
      savedRoomMenu(shell.t(), openCode, saved, {
        open: (s) => void ops.openSavedRoom(s),
        copyCode: (s) =>
          void shell.copyText(formatInviteCode({ room: s.room, secret: s.secret })).then(
            () => shell.toast(shell.t().copied),
            () => {},
          ),
        forget: (s) => shell.setRooms(shell.savedRooms.forgetRoom(s.room)),
      }),
    );
  }

  return { peerMenu: peerMenuAt, friendMenu: friendMenuAt, sectionMenu: sectionMenuAt, savedRoomMenu: savedRoomMenuAt };
}
