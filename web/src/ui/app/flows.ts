import type { SavedRoom } from '../../account/roomList';
import { formatInviteCode, parseInviteCode, type Invite } from '../../crypto/inviteCode';
import { fill } from '../../i18n';
import type { RoomInvite } from '../../social/friendLists';
import { conversationFlows } from './flowsDm';
import { menuFlows } from './flowsMenus';
import { friendFlows } from './flowsFriends';
import type { ShellHandle } from './shellHandle';

export type { ShellHandle } from './shellHandle';

/** Joining rooms: from the home screen, a saved room, a link and a friend's invitation. */
export function roomFlows(shell: ShellHandle) {
  async function join(code: string | null, micOn: boolean, title?: string): Promise<void> {
    const room = shell.room();
    const result = await room.join({
      invite: code ?? undefined,
      name: shell.name().trim(),
      micOn,
      noise: room.noise,
      title: title?.trim() || shell.t().gameRoom,
    });
    if (!result) return;
    shell.setRooms(shell.savedRooms.addRoom({ room: result.invite.room, secret: result.invite.secret, title: result.title }));
    shell.setNameMissing(false);
    shell.setPresetCode(null);
  }

  /** Leaves the open room, if any, and waits until it is left. */
  async function leaveIfIn(): Promise<void> {
    if (shell.inRoom()) await shell.room().leave();
  }

  async function openSavedRoom(saved: SavedRoom): Promise<void> {
    if (!shell.name().trim()) {
      shell.setNameMissing(true);
      return;
    }
    await leaveIfIn();
    await join(formatInviteCode({ room: saved.room, secret: saved.secret }), true, saved.title);
  }

  /** A saved room chosen in the sidebar: the open one is only shown again. */
  async function selectSavedRoom(saved: SavedRoom): Promise<void> {
    if (shell.inRoom() && shell.room().invite?.room === saved.room) shell.setView('room');
    else await openSavedRoom(saved);
  }

  /** A start-up or second-launch link. */
  function openLink(invite: Invite): void {
    shell.setGuest(true);
    const code = formatInviteCode(invite);
    if (!shell.name().trim()) {
      shell.setPresetCode(code);
      return;
    }
    const wasInRoom = shell.inRoom();
    if (wasInRoom && shell.room().invite?.room === invite.room) return;
    const t = shell.t();
    shell.confirm({
      text: fill(t.deepLinkConfirm, { c: code }),
      yes: t.join,
      onYes: () => {
        // The room as it was when asked: the answer is about leaving that one.
        void (async () => {
          if (wasInRoom) await shell.room().leave();
          await join(code, true);
        })();
      },
    });
  }

  /**
   * A friend's invitation. The opened text must be a code before anything changes: otherwise
   * the open room would be left for a join that cannot start.
   */
  async function acceptInvite(entry: RoomInvite): Promise<void> {
    const text = await shell.openForUser(entry.blob).catch(() => null);
    const invite = text === null ? null : parseInviteCode(text);
    if (!invite) {
      shell.toast(shell.t().errInviteDecrypt);
      return;
    }
    const code = formatInviteCode(invite);
    shell.setRailFocus(null);
    // Its failure reaches the error reporter; the user is told nothing.
    void shell.friendActions.ack(entry.id);
    if (!shell.name().trim()) {
      shell.setPresetCode(code);
      return;
    }
    await leaveIfIn();
    await join(code, true);
  }

  return { join, openSavedRoom, selectSavedRoom, openLink, acceptInvite };
}

/** The operations the panels call on the shell's state. */
export function shellFlows(shell: ShellHandle) {
  const rooms = roomFlows(shell);
  const conversations = conversationFlows(shell);
  const friends = friendFlows(shell, conversations.openDm);
  const menus = menuFlows(shell, { openSavedRoom: rooms.openSavedRoom, openDm: conversations.openDm, ...friends });
  return { ...rooms, ...conversations, ...friends, ...menus };
}

export type ShellFlows = ReturnType<typeof shellFlows>;
