import { API_ORIGIN } from '../config';

/** What the interface shows of a person who is not (yet) a friend. */
export interface UserCard {
  displayName: string;
  handle?: string;
  avatarUrl?: string;
}

export interface OpenRoom {
  code: string;
  title: string;
}

export interface Friend extends UserCard {
  /** The friend's account id. */
  id: string;
  /** The friendship, which removal takes. */
  fid: string;
  online: boolean;
  room?: OpenRoom;
  /** The friend's public key text; absent until the friend has one. */
  pubKey?: string;
}

/** An incoming, outgoing or blocked relation with the other person's card. */
export interface FriendRequest extends UserCard {
  fid: string;
}

export interface RoomInvite {
  id: string;
  from: UserCard;
  /** The room as the reply names it; the friends service puts the room of the opened code in its place ("" until it opens). */
  roomCode: string;
  /** The sealed envelope holding the invite code. */
  blob: string;
}

export interface FriendLists {
  friends: Friend[];
  incoming: FriendRequest[];
  outgoing: FriendRequest[];
  blocked: FriendRequest[];
  invites: RoomInvite[];
}

export const NO_FRIENDS: FriendLists = Object.freeze({ friends: [], incoming: [], outgoing: [], blocked: [], invites: [] });

type Fields = Record<string, unknown>;

const isFields = (value: unknown): value is Fields => typeof value === 'object' && value !== null && !Array.isArray(value);
const str = (value: unknown): value is string => typeof value === 'string';

/** The origin of an absolute address, or null for anything the URL parser refuses. */
function originOf(address: string): string | null {
  try {
    return new URL(address).origin;
  } catch {
    return null;
  }
}

/**
 * Only https pictures, as for room members (data:, javascript: and http: addresses are dropped),
 * and pictures the service hands out from its own origin: those are as trusted as the service.
 */
function isPicture(value: unknown, serviceOrigin: string = API_ORIGIN): value is string {
  if (!str(value)) return false;
  if (value.startsWith('https://')) return true;
  return /^https?:\/\//.test(value) && originOf(value) === originOf(serviceOrigin);
}

/** The card of a reply entry, or null when it has no display name; fields of the wrong type are left out. */
export function readCard(value: unknown): UserCard | null {
  if (!isFields(value) || !str(value.displayName)) return null;
  return {
    displayName: value.displayName,
    ...(str(value.handle) ? { handle: value.handle } : {}),
    ...(isPicture(value.avatarUrl) ? { avatarUrl: value.avatarUrl } : {}),
  };
}

function readRoom(value: unknown): OpenRoom | undefined {
  return isFields(value) && str(value.code) ? { code: value.code, title: str(value.title) ? value.title : '' } : undefined;
}

function readFriend(value: Fields, card: UserCard): Friend | null {
  if (!str(value.id) || !str(value.fid)) return null;
  const room = readRoom(value.room);
  return {
    id: value.id,
    fid: value.fid,
    ...card,
    online: value.online === true,
    ...(room ? { room } : {}),
    ...(str(value.pubKey) && value.pubKey ? { pubKey: value.pubKey } : {}),
  };
}

const readRequest = (value: Fields, card: UserCard): FriendRequest | null => (str(value.fid) ? { fid: value.fid, ...card } : null);

function readInvite(value: Fields): RoomInvite | null {
  const from = readCard(value.from);
  return from && str(value.id) && str(value.roomCode) && str(value.blob) ? { id: value.id, from, roomCode: value.roomCode, blob: value.blob } : null;
}

/** Every entry of a reply list that reads; a missing or malformed list is empty. */
function entries<T>(list: unknown, read: (value: Fields) => T | null): T[] {
  if (!Array.isArray(list)) return [];
  return list.flatMap((value) => {
    const entry = isFields(value) ? read(value) : null;
    return entry ? [entry] : [];
  });
}

const withCard = <T>(read: (value: Fields, card: UserCard) => T | null) => (value: Fields) => {
  const card = readCard(value);
  return card && read(value, card);
};

/** The five lists of a friend-list reply. */
export function readFriendLists(reply: Fields): FriendLists {
  return {
    friends: entries(reply.friends, withCard(readFriend)),
    incoming: entries(reply.incoming, withCard(readRequest)),
    outgoing: entries(reply.outgoing, withCard(readRequest)),
    blocked: entries(reply.blocked, withCard(readRequest)),
    invites: entries(reply.invites, readInvite),
  };
}
