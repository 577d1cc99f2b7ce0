import { randomBytes } from 'node:crypto';

/** "pending": `from` asked `to`; "friends": either way; "blocked": `from` blocks `to`. */
export type RelationKind = 'pending' | 'friends' | 'blocked';

export interface Relation {
  fid: string;
  from: string;
  to: string;
  kind: RelationKind;
}

/** A room invitation as the sender sealed it for the recipient; never opened here. */
export interface Invite {
  id: string;
  from: string;
  to: string;
  room: string;
  blob: string;
}

export interface Presence {
  room: string | null;
  title: string;
  at: number;
}

export type RequestResult =
  | { status: 'accepted' | 'pending'; id: string }
  | { error: 'self' | 'blocked' | 'already_friends' | 'already_requested' };

export interface Lists {
  friends: { other: string; fid: string }[];
  incoming: { other: string; fid: string }[];
  outgoing: { other: string; fid: string }[];
  blocked: { other: string; fid: string }[];
  invites: Invite[];
}

// Clients beat every 20 s; two missed beats and some slack mean the person is gone.
export const OFFLINE_AFTER_MS = 50_000;
const INVITES_KEPT_PER_USER = 100;

const newId = (prefix: string) => `${prefix}-${randomBytes(8).toString('hex')}`;

/** Friendships, requests, blocks, pending invitations and the last presence beat of each user, in memory. */
export class FriendStore {
  private readonly relations = new Map<string, Relation>();
  private readonly invites = new Map<string, Invite>();
  private readonly presence = new Map<string, Presence>();

  constructor(private readonly now: () => number) {}

  private between(a: string, b: string): Relation[] {
    return [...this.relations.values()].filter((r) => (r.from === a && r.to === b) || (r.from === b && r.to === a));
  }

  private dropInvitesBetween(a: string, b: string): void {
    for (const [id, i] of this.invites) if ((i.from === a && i.to === b) || (i.from === b && i.to === a)) this.invites.delete(id);
  }

  /** A request to someone who already asked the caller makes them friends at once. */
  request(from: string, to: string): RequestResult {
    if (from === to) return { error: 'self' };
    const existing = this.between(from, to);
    if (existing.some((r) => r.kind === 'blocked')) return { error: 'blocked' };
    if (existing.some((r) => r.kind === 'friends')) return { error: 'already_friends' };
    const theirs = existing.find((r) => r.kind === 'pending' && r.from === to);
    if (theirs) {
      theirs.kind = 'friends';
      return { status: 'accepted', id: theirs.fid };
    }
    if (existing.length > 0) return { error: 'already_requested' };
    const fid = newId('f');
    this.relations.set(fid, { fid, from, to, kind: 'pending' });
    return { status: 'pending', id: fid };
  }

  private relation(fid: string, matches: (r: Relation) => boolean): Relation | undefined {
    const r = this.relations.get(fid);
    return r && matches(r) ? r : undefined;
  }

  /** false unless `fid` is a request to `me`. */
  accept(me: string, fid: string): boolean {
    const r = this.relation(fid, (x) => x.kind === 'pending' && x.to === me);
    if (r) r.kind = 'friends';
    return r !== undefined;
  }

  decline(me: string, fid: string): boolean {
    return this.relation(fid, (x) => x.kind === 'pending' && x.to === me) !== undefined && this.relations.delete(fid);
  }

  /** Ends a friendship (from either side) or withdraws the caller's own request. */
  remove(me: string, fid: string): boolean {
    const r = this.relation(fid, (x) => (x.kind === 'friends' && (x.from === me || x.to === me)) || (x.kind === 'pending' && x.from === me));
    if (!r) return false;
    this.relations.delete(fid);
    this.dropInvitesBetween(r.from, r.to);
    return true;
  }

  /** Ends whatever else joins the two, save a block of theirs; blocking twice keeps the first block. */
  block(me: string, other: string): string {
    let own: Relation | undefined;
    for (const r of this.between(me, other)) {
      if (r.kind === 'blocked' && r.from === me) own = r;
      else if (r.kind !== 'blocked') this.relations.delete(r.fid);
    }
    this.dropInvitesBetween(me, other);
    if (own) return own.fid;
    const fid = newId('f');
    this.relations.set(fid, { fid, from: me, to: other, kind: 'blocked' });
    return fid;
  }

  unblock(me: string, fid: string): boolean {
    return this.relation(fid, (x) => x.kind === 'blocked' && x.from === me) !== undefined && this.relations.delete(fid);
  }

  areFriends(a: string, b: string): boolean {
    return this.between(a, b).some((r) => r.kind === 'friends');
  }

  /** false unless the two are friends; a newer invitation to the same room replaces the former one. */
  invite(from: string, to: string, room: string, blob: string): boolean {
    if (!this.areFriends(from, to)) return false;
    for (const [id, i] of this.invites) if (i.from === from && i.to === to && i.room === room) this.invites.delete(id);
    const id = newId('i');
    this.invites.set(id, { id, from, to, room, blob });
    const theirs = [...this.invites.values()].filter((i) => i.to === to);
    for (const old of theirs.slice(0, Math.max(0, theirs.length - INVITES_KEPT_PER_USER))) this.invites.delete(old.id);
    return true;
  }

  ack(me: string, id: string): boolean {
    return this.invites.get(id)?.to === me && this.invites.delete(id);
  }

  beat(user: string, room: string | null, title: string): void {
    this.presence.set(user, { room, title, at: this.now() });
  }

  /** The last beat, while it is recent enough to count as online. */
  presenceOf(user: string): Presence | undefined {
    const p = this.presence.get(user);
    return p && this.now() - p.at < OFFLINE_AFTER_MS ? p : undefined;
  }

  listsOf(me: string): Lists {
    const lists: Lists = { friends: [], incoming: [], outgoing: [], blocked: [], invites: [] };
    for (const r of this.relations.values()) {
      if (r.from !== me && r.to !== me) continue;
      const entry = { other: r.from === me ? r.to : r.from, fid: r.fid };
      if (r.kind === 'friends') lists.friends.push(entry);
      else if (r.kind === 'pending') (r.from === me ? lists.outgoing : lists.incoming).push(entry);
      else if (r.from === me) lists.blocked.push(entry);
    }
    lists.invites = [...this.invites.values()].filter((i) => i.to === me);
    return lists;
  }
}
