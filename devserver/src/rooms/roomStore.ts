import { randomInt } from 'node:crypto';
import { EventEmitter } from 'node:events';

export type Role = 'owner' | 'admin' | 'member';

/** Someone who was given a token for the room; the LiveKit identity is the client id. */
export interface Member {
  identity: string;
  name: string;
  cid: string;
  uid?: string;
  avatar?: string;
}

/** One line of the stored chat; `payload` is the sealed text or file header, in base64, as received. */
export interface StoredChat {
  id: string;
  kind: 'text' | 'file';
  payload: string;
  from: string;
  fromId: string;
  ts: number;
}

export interface RoomClip {
  id: string;
  label: string;
  data: Buffer;
}

export interface Room {
  code: string;
  /** The digest of the secret; the secret itself never reaches the service. */
  proof: string;
  title: string;
  ownerCid: string;
  persistent: boolean;
  persistentUntil: number | null;
  motd: string;
  admins: Set<string>;
  /** Ban entries: the identities of banned participants. */
  banned: string[];
  muted: Set<string>;
  chatOff: Set<string>;
  members: Map<string, Member>;
  /** Who is connected right now, kept by the room server. */
  present: Set<string>;
  chat: StoredChat[];
  /** Sealed file frames by file id, opaque bytes. */
  files: Map<string, Buffer>;
  clips: RoomClip[];
}

/** What the room server has to carry out on live participants. */
export type RoomChange =
  | { type: 'roomMetadata'; room: string; metadata: string }
  | { type: 'participantMetadata'; room: string; identity: string; metadata: string }
  | { type: 'permissions'; room: string; identity: string; canPublish: boolean; canPublishData: boolean }
  | { type: 'remove'; room: string; identity: string };

const ROOM_CODE_ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
const SMALL_ROOM_SIZE = 6;
const PERSISTENCE_MS = 30 * 24 * 3600 * 1000;
const CHAT_LINES_KEPT = 1000;

export class RoomStore {
  private readonly rooms = new Map<string, Room>();
  readonly changes = new EventEmitter<{ change: [RoomChange] }>();

  constructor(private readonly now: () => number = Date.now) {}

  create(title: string, proof: string, ownerCid: string): Room {
    let code: string;
    do code = Array.from({ length: 6 }, () => ROOM_CODE_ALPHABET[randomInt(ROOM_CODE_ALPHABET.length)]).join('');
    while (this.rooms.has(code));
    const room: Room = {
      code, proof, title, ownerCid,
      persistent: false, persistentUntil: null, motd: '',
      admins: new Set(), banned: [], muted: new Set(), chatOff: new Set(),
      members: new Map(), present: new Set(), chat: [], files: new Map(), clips: [],
    };
    this.rooms.set(code, room);
    return room;
  }

  get(code: string): Room | undefined {
    return this.rooms.get(code);
  }

  roleOf(room: Room, cid: string): Role {
    if (cid === room.ownerCid) return 'owner';
    return room.admins.has(cid) ? 'admin' : 'member';
  }

  maxOf(room: Room): number {
    return room.persistent ? 0 : SMALL_ROOM_SIZE;
  }

  roomMetadata(room: Room): string {
    return JSON.stringify({ title: room.title, persistent: room.persistent });
  }

  participantMetadata(room: Room, member: Member): string {
    const { cid, uid, avatar } = member;
    return JSON.stringify({ role: this.roleOf(room, cid), cid, ...(uid ? { uid } : {}), ...(avatar ? { avatar } : {}) });
  }

  // Room server hooks: who is connected decides whether the room is full.
  participantJoined(code: string, identity: string): void {
    this.rooms.get(code)?.present.add(identity);
  }

  participantLeft(code: string, identity: string): void {
    this.rooms.get(code)?.present.delete(identity);
  }

  setTitle(room: Room, title: string): void {
    room.title = title;
    this.emit({ type: 'roomMetadata', room: room.code, metadata: this.roomMetadata(room) });
  }

  setPersistent(room: Room, on: boolean): void {
    room.persistent = on;
    room.persistentUntil = on ? this.now() + PERSISTENCE_MS : null;
    this.emit({ type: 'roomMetadata', room: room.code, metadata: this.roomMetadata(room) });
  }

  setAdmin(room: Room, cid: string, admin: boolean): void {
    if (admin) room.admins.add(cid);
    else room.admins.delete(cid);
    const member = room.members.get(cid);
    if (member) this.emit({ type: 'participantMetadata', room: room.code, identity: cid, metadata: this.participantMetadata(room, member) });
  }

  moderate(room: Room, identity: string, what: 'mute' | 'unmute' | 'chatoff' | 'chaton'): void {
    if (what === 'mute') room.muted.add(identity);
    if (what === 'unmute') room.muted.delete(identity);
    if (what === 'chatoff') room.chatOff.add(identity);
    if (what === 'chaton') room.chatOff.delete(identity);
    this.emit({
      type: 'permissions', room: room.code, identity,
      canPublish: !room.muted.has(identity), canPublishData: !room.chatOff.has(identity),
    });
  }

  remove(room: Room, identity: string): void {
    this.emit({ type: 'remove', room: room.code, identity });
  }

  ban(room: Room, identity: string): void {
    if (!room.banned.includes(identity)) room.banned.push(identity);
    this.remove(room, identity);
  }

  unban(room: Room, entry: string): void {
    room.banned = room.banned.filter((b) => b !== entry);
  }

  /** Keeps the newest lines; a file line that falls out takes its bytes with it. */
  addChat(room: Room, line: StoredChat, file?: Buffer): void {
    room.chat.push(line);
    if (file) room.files.set(line.id, file);
    for (const old of room.chat.splice(0, Math.max(0, room.chat.length - CHAT_LINES_KEPT))) room.files.delete(old.id);
  }

  private emit(change: RoomChange): void {
    this.changes.emit('change', change);
  }
}
