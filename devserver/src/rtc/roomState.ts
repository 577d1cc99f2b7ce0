import {
  ParticipantInfo,
  ParticipantInfo_Kind,
  ParticipantInfo_State,
  ParticipantPermission,
  ParticipantUpdate,
  Room,
  type TrackInfo,
} from '@livekit/protocol';
import { newId } from './ids.ts';
import type { RoomClaims } from './tokens.ts';
import type { ResponseMessage } from './wire.ts';

export type MediaKind = 'audio' | 'video';

/** A track the participant announced; `mid` is set once its media section arrives. */
export interface Publication {
  info: TrackInfo;
  cid: string;
  kind: MediaKind;
  mid: string | null;
}

/** The facts about one participant that other clients see in ParticipantInfo. */
export class ParticipantState {
  readonly sid = newId('PA_');
  readonly identity: string;
  name: string;
  metadata: string;
  attributes: Record<string, string>;
  permission: ParticipantPermission;
  state = ParticipantInfo_State.ACTIVE;
  readonly joinedAtMs = Date.now();
  readonly publications = new Map<string, Publication>();
  // Clients ignore an update whose version is not above the last one they saw.
  private version = 0;

  constructor(claims: RoomClaims) {
    this.identity = claims.identity;
    this.name = claims.name;
    this.metadata = claims.metadata;
    this.attributes = claims.attributes;
    this.permission = new ParticipantPermission({
      canSubscribe: claims.canSubscribe,
      canPublish: claims.canPublish,
      canPublishData: claims.canPublishData,
      canUpdateMetadata: claims.canUpdateMetadata,
      hidden: claims.hidden,
    });
  }

  /** Marks a change; the next info() carries a higher version. */
  changed(): void {
    this.version++;
  }

  info(): ParticipantInfo {
    return new ParticipantInfo({
      sid: this.sid,
      identity: this.identity,
      name: this.name,
      metadata: this.metadata,
      attributes: this.attributes,
      state: this.state,
      tracks: [...this.publications.values()].filter((p) => p.mid !== null).map((p) => p.info),
      joinedAt: BigInt(Math.floor(this.joinedAtMs / 1000)),
      joinedAtMs: BigInt(this.joinedAtMs),
      version: this.version,
      permission: this.permission,
      isPublisher: this.publications.size > 0,
      kind: ParticipantInfo_Kind.STANDARD,
    });
  }
}

/** A participant as the room sees it: its state and a way to reach its client. */
export interface Member {
  readonly participant: ParticipantState;
  send(message: ResponseMessage): void;
}

export class RoomState<M extends Member = Member> {
  readonly sid = newId('RM_');
  readonly createdAtMs = Date.now();
  metadata = '';
  /** Set up through the admin interface: kept while empty, until deleted. */
  managed = false;
  readonly members = new Map<string, M>();

  constructor(readonly name: string) {}

  info(): Room {
    return new Room({
      sid: this.sid,
      name: this.name,
      metadata: this.metadata,
      creationTime: BigInt(Math.floor(this.createdAtMs / 1000)),
      creationTimeMs: BigInt(this.createdAtMs),
      numParticipants: this.members.size,
      numPublishers: [...this.members.values()].filter((m) => m.participant.publications.size > 0).length,
    });
  }

  others(member: M): M[] {
    return [...this.members.values()].filter((m) => m !== member);
  }

  /** Tells every member (or every member but one) about a participant's current state. */
  announce(participant: ParticipantState, except?: M): void {
    const info = participant.info();
    for (const m of this.members.values()) {
      if (m === except || (info.permission?.hidden && m.participant !== participant)) continue;
      m.send({ case: 'update', value: new ParticipantUpdate({ participants: [info] }) });
    }
  }

  broadcast(message: ResponseMessage): void {
    for (const m of this.members.values()) m.send(message);
  }
}

/** Rooms by name; a room exists while it has members. */
export class RoomRegistry<M extends Member = Member> {
  private readonly rooms = new Map<string, RoomState<M>>();

  get(name: string): RoomState<M> | undefined {
    return this.rooms.get(name);
  }

  open(name: string): RoomState<M> {
    let room = this.rooms.get(name);
    if (!room) {
      room = new RoomState<M>(name);
      this.rooms.set(name, room);
    }
    return room;
  }

  closeIfEmpty(room: RoomState<M>): void {
    if (room.members.size === 0 && !room.managed && this.rooms.get(room.name) === room) this.rooms.delete(room.name);
  }

  delete(room: RoomState<M>): void {
    if (this.rooms.get(room.name) === room) this.rooms.delete(room.name);
  }

  all(): RoomState<M>[] {
    return [...this.rooms.values()];
  }
}
