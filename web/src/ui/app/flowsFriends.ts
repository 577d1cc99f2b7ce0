import { ApiError } from '../../api/apiError';
import { fill } from '../../i18n';
import type { PeerRow } from '../../room/peers/peerRows';
import type { Friend } from '../../social/friendLists';
import { friendErrorKey } from '../social/friendText';
import type { ShellHandle } from './shellHandle';

/** Friend requests, invitations to the open room, and the confirmations of removing and blocking. */
export function friendFlows(shell: ShellHandle, openDm: (friend: Friend) => void) {
  // The people the signed-in user asked to be friends (their request lists do not name them), by "user id:asked id".
  const asked = new Set<string>();
  const askedKey = (uid: string) => `${shell.userId()}:${uid}`;
  const wasAsked = (uid: string) => asked.has(askedKey(uid));

  async function inviteFriend(friend: Friend): Promise<void> {
    const { invite, inviteCode } = shell.room();
    if (!invite || !inviteCode) return;
    try {
      await shell.friendActions.invite(friend, invite.room, inviteCode);
      shell.toast(fill(shell.t().inviteSent, { n: friend.displayName }));
    } catch (e) {
      shell.toast(e instanceof ApiError && e.code === 'no_keys' ? shell.t().errInviteKeys : shell.t().errNetwork);
    }
  }

  /** The direct-message view's invite: the partner as it is when the button is pressed. */
  async function invitePartner(): Promise<void> {
    const partner = shell.partner();
    const friend = shell.friends().find((f) => f.id === partner);
    if (friend) await inviteFriend(friend);
  }

  async function requestFriend(uid: string): Promise<void> {
    const key = askedKey(uid);
    try {
      const reply = await shell.friendActions.requestUser(uid);
      if (reply.status !== 'accepted') asked.add(key);
      shell.toast(reply.status === 'accepted' ? shell.t().nowFriends : shell.t().requestSent);
    } catch (e) {
      // The service says what it refused: a request sent before, or a friendship that exists.
      if (e instanceof ApiError && e.code === 'already_requested') asked.add(key);
      shell.toast(shell.t()[friendErrorKey(e)]);
    }
  }

  /** A double click on a room member. */
  function peerDm(peer: Pick<PeerRow, 'name' | 'uid'>): void {
    const t = shell.t();
    const me = shell.userId();
    const { uid } = peer;
    if (me === null) return shell.openAccount('login');
    if (!uid) return shell.toast(t.guestNoFriend);
    if (uid === me) return;
    const friend = shell.friends().find((f) => f.id === uid);
    if (friend) return openDm(friend);
    shell.confirm({ text: fill(t.dmNeedFriend, { n: peer.name }), yes: t.addFriendCtx, onYes: () => void requestFriend(uid) });
  }

  // Removing and blocking tell the user nothing when they fail; the failure reaches the error reporter.
  function confirmRemoveFriend(friend: Friend): void {
    const t = shell.t();
    shell.confirm({
      text: fill(t.removeFriendConfirm, { n: friend.displayName }),
      yes: t.removeFriend,
      danger: true,
      onYes: () => {
        if (friend.fid) void shell.friendActions.remove(friend.fid);
      },
    });
  }

  function confirmBlock(friend: Friend): void {
    const t = shell.t();
    shell.confirm({
      text: fill(t.blockConfirm, { n: friend.displayName }),
      yes: t.blockUser,
      danger: true,
      onYes: () => void shell.friendActions.block(friend.id),
    });
  }

  return { inviteFriend, invitePartner, requestFriend, wasAsked, peerDm, confirmRemoveFriend, confirmBlock };
}
