import type { Role } from './roomStore.ts';

/** The outcome of an administration call: null when it is allowed, else the service's error code. */
export type Outcome = string | null;
export type TargetedAction = 'kick' | 'mute' | 'unmute' | 'chatoff' | 'chaton' | 'ban' | 'grant' | 'revoke';
export type RoomWideAction = 'rename' | 'persist' | 'motd' | 'unban' | 'sfx';

const F = 'forbidden';

// The owner acts on admins and members, an admin on members only, nobody on the owner.
const ON_OTHERS: Record<Role, Record<Role, Outcome>> = {
  owner: { owner: F, admin: null, member: null },
  admin: { owner: F, admin: F, member: null },
  member: { owner: F, admin: F, member: F },
};

/**
 * Who may do what in a persistent room, by the actor's role and the target's role. A target of the
 * actor's own role is another participant of that role, except the owner, who is one.
 */
export const TARGETED: Record<TargetedAction, Record<Role, Record<Role, Outcome>>> = {
  kick: ON_OTHERS,
  mute: ON_OTHERS,
  unmute: ON_OTHERS,
  chatoff: ON_OTHERS,
  chaton: ON_OTHERS,
  ban: ON_OTHERS,
  grant: ON_OTHERS,
  // Only the owner takes the admin role away.
  revoke: {
    owner: { owner: F, admin: null, member: null },
    admin: { owner: F, admin: F, member: F },
    member: { owner: F, admin: F, member: F },
  },
};

export const ROOM_WIDE: Record<RoomWideAction, Record<Role, Outcome>> = {
  rename: { owner: null, admin: null, member: F },
  // Only the owner turns persistence on or off.
  persist: { owner: null, admin: F, member: F },
  motd: { owner: null, admin: null, member: F },
  unban: { owner: null, admin: null, member: F },
  sfx: { owner: null, admin: null, member: F },
};

export const ROLES: readonly Role[] = ['owner', 'admin', 'member'];

export const targetedCases = () =>
  (Object.keys(TARGETED) as TargetedAction[]).flatMap((action) =>
    ROLES.flatMap((actor) => ROLES.map((target) => ({ action, actor, target, outcome: TARGETED[action][actor][target] }))));

export const roomWideCases = () =>
  (Object.keys(ROOM_WIDE) as RoomWideAction[]).flatMap((action) => ROLES.map((actor) => ({ action, actor, outcome: ROOM_WIDE[action][actor] })));
