import type { ModerationAction } from '../../api/roomApi';
import type { Role } from '../../api/metadata';
import type { TextTable } from '../../i18n';
import type { PeerRow } from '../../room/peers/peerRows';
import type { MenuItem } from '../common';
import type { BuiltMenu } from './builtMenu';

/** What the own role allows on one peer; the service checks again and answers "forbidden". */
export interface ModerationRights {
  moderate: boolean;
  makeAdmin: boolean;
  removeAdmin: boolean;
  ban: boolean;
}

/** Admins act on members only, owners on everyone but themselves; admin changes need the peer's cid. */
export function moderationRights(myRole: Role, peer: Pick<PeerRow, 'role' | 'cid'>, persistent: boolean): ModerationRights {
  if (myRole === 'member') return { moderate: false, makeAdmin: false, removeAdmin: false, ban: false };
  const moderate = peer.role !== 'owner' && (peer.role === 'member' || myRole === 'owner');
  return {
    moderate,
    makeAdmin: peer.role === 'member' && peer.cid !== null,
    removeAdmin: peer.role === 'admin' && myRole === 'owner' && peer.cid !== null,
    ban: moderate && persistent,
  };
}

export interface PeerMenuContext {
  t: TextTable;
  /** The signed-in user's id, or null when signed out. */
  myId: string | null;
  friendIds: ReadonlySet<string>;
  /** Whether a friend request to that user is waiting for an answer. */
  asked?: (uid: string) => boolean;
  myRole: Role;
  persistent: boolean;
}

export interface PeerMenuActions {
  setVolume(identity: string, volume: number): void;
  signIn(): void;
  requestFriend(uid: string): void;
  moderate(identity: string, what: ModerationAction): void;
  setAdmin(cid: string, admin: boolean): void;
  kick(identity: string): void;
  ban(identity: string): void;
}

type MenuPeer = Pick<PeerRow, 'identity' | 'name' | 'isLocal' | 'volume' | 'uid' | 'role' | 'cid' | 'canSpeak' | 'canChat'>;

function friendItem({ t, myId, friendIds, asked }: PeerMenuContext, peer: MenuPeer, act: PeerMenuActions): MenuItem | null {
  const { uid } = peer;
  if (myId === null) return { label: t.addFriendCtx, onClick: act.signIn };
  if (!uid) return { label: t.guestNoFriend, disabled: true };
  if (uid === myId) return null;
  if (friendIds.has(uid)) return { label: t.alreadyFriend, disabled: true };
  if (asked?.(uid)) return { label: t.errAlreadyRequested, disabled: true };
  return { label: t.addFriendCtx, onClick: () => act.requestFriend(uid) };
}

function moderationItems(ctx: PeerMenuContext, peer: MenuPeer, act: PeerMenuActions): MenuItem[] {
  const { t } = ctx;
  const may = moderationRights(ctx.myRole, peer, ctx.persistent);
  const { identity, cid } = peer;
  const items: MenuItem[] = [];
  if (may.moderate) {
    items.push(
      peer.canSpeak
        ? { label: t.muteUser, onClick: () => act.moderate(identity, 'mute') }
        : { label: t.unmuteUser, onClick: () => act.moderate(identity, 'unmute') },
      peer.canChat
        ? { label: t.chatOffUser, onClick: () => act.moderate(identity, 'chatoff') }
        : { label: t.chatOnUser, onClick: () => act.moderate(identity, 'chaton') },
    );
  }
  if (may.makeAdmin && cid !== null) items.push({ label: t.makeAdmin, onClick: () => act.setAdmin(cid, true) });
  if (may.removeAdmin && cid !== null) items.push({ label: t.removeAdmin, onClick: () => act.setAdmin(cid, false) });
  if (may.moderate) items.push({ label: t.kick, danger: true, onClick: () => act.kick(identity) });
  if (may.ban) items.push({ label: t.ban, danger: true, onClick: () => act.ban(identity) });
  return items.length > 0 ? [{ label: '', sep: true }, ...items] : [];
}

/** The menu of a room member; the own row has none, so no menu opens for it. */
export function peerMenu(ctx: PeerMenuContext, peer: MenuPeer, act: PeerMenuActions): BuiltMenu {
  const { t } = ctx;
  if (peer.isLocal) return { title: `${peer.name} (${t.you})`, items: [] };
  const items: MenuItem[] = [
    peer.volume === 0
      ? { label: t.unmuteForMe, onClick: () => act.setVolume(peer.identity, 1) }
      : { label: t.muteForMe, onClick: () => act.setVolume(peer.identity, 0) },
  ];
  const friend = friendItem(ctx, peer, act);
  if (friend) items.push(friend);
  return { title: peer.name, items: [...items, ...moderationItems(ctx, peer, act)] };
}
