import { Track } from 'livekit-client';
import { parseParticipantMetadata, type Role } from '../../api/metadata';
import { SPEAKING_LEVEL } from '../constants';

export type Quality = 'excellent' | 'good' | 'poor' | 'lost' | 'unknown';

/** One statistics record; a field is absent when it was not measured. */
export interface PeerStats {
  rtt?: number;
  jitterMs?: number;
  lossPct?: number;
}

/** The last state a participant broadcast about itself. */
export interface BroadcastState {
  micOff: boolean;
  deafened: boolean;
  rtt?: number;
  jit?: number;
  loss?: number;
}

/** One participant as the interface shows it. */
export interface PeerRow extends PeerStats {
  identity: string;
  name: string;
  isLocal: boolean;
  micOn: boolean;
  speaking: boolean;
  quality: Quality;
  encrypted: boolean;
  canSpeak: boolean;
  canChat: boolean;
  sharing: boolean;
  role: Role;
  cid: string | null;
  uid?: string;
  avatar?: string;
  volume: number;
  deafened: boolean;
}

export interface ShareTile {
  sid: string;
  identity: string;
  name: string;
  isLocal: boolean;
  track: Track;
}

interface Publication {
  isMuted: boolean;
  trackSid: string;
  track?: unknown;
}

/** What a row reads of a LiveKit participant. */
export interface RowParticipant {
  identity: string;
  name?: string;
  metadata?: string;
  isSpeaking: boolean;
  connectionQuality: string;
  isEncrypted: boolean;
  isScreenShareEnabled: boolean;
  permissions?: { canPublish?: boolean; canPublishData?: boolean };
  getTrackPublication(source: Track.Source): Publication | undefined;
}

/** What the rows need beside the participants. */
export interface RowContext {
  media: { micOn: boolean; deafened: boolean };
  localLevel: number;
  volumes: ReadonlyMap<string, number>;
  stats: ReadonlyMap<string, PeerStats>;
  broadcasts: ReadonlyMap<string, BroadcastState>;
}

const QUALITIES: ReadonlySet<string> = new Set(['excellent', 'good', 'poor', 'lost']);

const micLive = (p: RowParticipant) => {
  const mic = p.getTrackPublication(Track.Source.Microphone);
  return mic !== undefined && !mic.isMuted;
};

function row(p: RowParticipant, isLocal: boolean, ctx: RowContext): PeerRow {
  const { role, cid, uid, avatar } = parseParticipantMetadata(p.metadata);
  const broadcast = ctx.broadcasts.get(p.identity);
  const result: PeerRow = {
    identity: p.identity,
    name: p.name || p.identity,
    isLocal,
    micOn: isLocal ? ctx.media.micOn : broadcast ? !broadcast.micOff : micLive(p),
    speaking: p.isSpeaking || (isLocal && micLive(p) && ctx.localLevel > SPEAKING_LEVEL),
    quality: QUALITIES.has(p.connectionQuality) ? (p.connectionQuality as Quality) : 'unknown',
    encrypted: p.isEncrypted,
    canSpeak: p.permissions?.canPublish !== false,
    canChat: p.permissions?.canPublishData !== false,
    sharing: p.isScreenShareEnabled,
    role,
    cid,
    volume: isLocal ? 1 : (ctx.volumes.get(p.identity) ?? 1),
    deafened: isLocal ? ctx.media.deafened : broadcast?.deafened === true,
  };
  if (uid !== undefined) result.uid = uid;
  if (avatar !== undefined) result.avatar = avatar;
  const stats = ctx.stats.get(p.identity);
  if (stats?.rtt !== undefined) result.rtt = stats.rtt;
  if (stats?.jitterMs !== undefined) result.jitterMs = stats.jitterMs;
  if (stats?.lossPct !== undefined) result.lossPct = stats.lossPct;
  return result;
}

// Every field of a row; the compiler checks that none is missing.
const ROW_FIELDS = Object.keys({
  identity: 1, name: 1, isLocal: 1, micOn: 1, speaking: 1, quality: 1, encrypted: 1, canSpeak: 1, canChat: 1,
  sharing: 1, role: 1, cid: 1, uid: 1, avatar: 1, volume: 1, deafened: 1, rtt: 1, jitterMs: 1, lossPct: 1,
} satisfies Record<keyof PeerRow, 1>) as Array<keyof PeerRow>;

function sameRow(a: PeerRow, b: PeerRow): boolean {
  for (const k of ROW_FIELDS) if (a[k] !== b[k]) return false;
  return true;
}

/**
 * The own row, then one for each remote participant in arrival order. A row whose fields did not
 * change stays the object it was, and an unchanged list stays the list it was, so that only the
 * rows that changed render again.
 */
export function buildPeerRows(
  local: RowParticipant,
  remotes: Iterable<RowParticipant>,
  ctx: RowContext,
  previous: readonly PeerRow[],
): readonly PeerRow[] {
  let before: Map<string, PeerRow> | undefined;
  // Rows mostly keep their places; the map is made only when one moved.
  const earlier = (r: PeerRow, i: number) =>
    previous[i]?.identity === r.identity ? previous[i] : (before ??= new Map(previous.map((p) => [p.identity, p]))).get(r.identity);
  const rows = [row(local, true, ctx), ...[...remotes].map((p) => row(p, false, ctx))].map((r, i) => {
    const old = earlier(r, i);
    return old && sameRow(old, r) ? old : r;
  });
  return rows.length === previous.length && rows.every((r, i) => r === previous[i]) ? previous : rows;
}

/** One tile for each participant whose screen-share publication holds a video track, the own first. */
export function buildShareTiles(
  local: RowParticipant,
  remotes: Iterable<RowParticipant>,
  previous: readonly ShareTile[],
): readonly ShareTile[] {
  const tiles: ShareTile[] = [];
  for (const [p, isLocal] of [[local, true] as const, ...[...remotes].map((r) => [r, false] as const)]) {
    const share = p.getTrackPublication(Track.Source.ScreenShare);
    const track = share?.track as Track | undefined;
    if (share && track?.kind === Track.Kind.Video) {
      tiles.push({ sid: share.trackSid, identity: p.identity, name: p.name || p.identity, isLocal, track });
    }
  }
  // The share stage keeps its video elements while the same shares run.
  return tiles.length === previous.length && tiles.every((t, i) => t.sid === previous[i]!.sid) ? previous : tiles;
}
