import { DisconnectReason, RoomUpdate, TrackType } from '@livekit/protocol';
import { fail, ok, type Result } from './result.ts';
import type { RoomRegistry } from './roomState.ts';
import type { Session } from './session.ts';

export type AdminError = 'room_not_found' | 'participant_not_found' | 'track_not_found';

export interface ParticipantSummary {
  identity: string;
  sid: string;
  name: string;
  metadata: string;
  canPublish: boolean;
  canPublishData: boolean;
  canSubscribe: boolean;
  tracks: Array<{ sid: string; kind: 'audio' | 'video'; source: number; muted: boolean }>;
}

export interface ParticipantChange {
  metadata?: string;
  name?: string;
  attributes?: Record<string, string>;
  /** canPublish false is a server-side mute: its tracks are unpublished and it cannot publish again. */
  permission?: { canPublish?: boolean; canPublishData?: boolean; canSubscribe?: boolean };
}

/** What the devserver's API side does to rooms, pushed to the clients as LiveKit pushes it. */
export interface RoomAdmin {
  listParticipants(room: string): Result<ParticipantSummary[], AdminError>;
  updateParticipant(room: string, identity: string, change: ParticipantChange): Result<null, AdminError>;
  /** Removes the participant now (a kick; a ban is a kick plus no new token, decided by the API side). */
  removeParticipant(room: string, identity: string): Result<null, AdminError>;
  muteTrack(room: string, identity: string, trackSid: string, muted: boolean): Result<null, AdminError>;
  /** Sets the room's metadata; the room is created when missing and kept while empty. */
  updateRoomMetadata(room: string, metadata: string): Result<null, AdminError>;
  /** Closes the room: every participant leaves with ROOM_DELETED. */
  deleteRoom(room: string): Result<null, AdminError>;
}

export function createRoomAdmin(registry: RoomRegistry<Session>): RoomAdmin {
  const member = (room: string, identity: string): Result<Session, AdminError> => {
    const r = registry.get(room);
    if (!r) return fail('room_not_found');
    const m = r.members.get(identity);
    return m ? ok(m) : fail('participant_not_found');
  };

  return {
    listParticipants(room) {
      const r = registry.get(room);
      if (!r) return fail('room_not_found');
      return ok(
        [...r.members.values()].map(({ participant: p }) => ({
          identity: p.identity,
          sid: p.sid,
          name: p.name,
          metadata: p.metadata,
          canPublish: p.permission.canPublish,
          canPublishData: p.permission.canPublishData,
          canSubscribe: p.permission.canSubscribe,
          tracks: [...p.publications.values()].map((t) => ({
            sid: t.info.sid,
            kind: t.info.type === TrackType.AUDIO ? ('audio' as const) : ('video' as const),
            source: t.info.source,
            muted: t.info.muted,
          })),
        })),
      );
    },

    updateParticipant(room, identity, change) {
      const m = member(room, identity);
      if (!m.ok) return m;
      const { permission, ...info } = change;
      if (permission) m.value.setPermission(permission);
      if (Object.keys(info).length) m.value.update(info);
      return ok(null);
    },

    removeParticipant(room, identity) {
      const m = member(room, identity);
      if (!m.ok) return m;
      m.value.remove(DisconnectReason.PARTICIPANT_REMOVED);
      return ok(null);
    },

    muteTrack(room, identity, trackSid, muted) {
      const m = member(room, identity);
      if (!m.ok) return m;
      return m.value.muteTrack(trackSid, muted) ? ok(null) : fail('track_not_found');
    },

    updateRoomMetadata(room, metadata) {
      const r = registry.open(room);
      r.managed = true;
      r.metadata = metadata;
      r.broadcast({ case: 'roomUpdate', value: new RoomUpdate({ room: r.info() }) });
      return ok(null);
    },

    deleteRoom(room) {
      const r = registry.get(room);
      if (!r) return fail('room_not_found');
      registry.delete(r);
      for (const m of [...r.members.values()]) m.remove(DisconnectReason.ROOM_DELETED);
      return ok(null);
    },
  };
}
