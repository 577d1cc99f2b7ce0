import { Track } from 'livekit-client';
import type { BroadcastState, PeerStats } from './peerRows';

/** One entry of an RTC statistics report, as the report gives it. */
export type StatsEntry = { type: string } & Record<string, unknown>;

/** Packet counts of the previous pass, by identity; the own packets sent under identity + ":sent". */
export type LossBaselines = Map<string, { lost: number; total: number }>;

const num = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const ms = (seconds: unknown) => (num(seconds) ? Math.round(seconds * 1000) : undefined);
/** Lost of all in per cent with one decimal, rounded half up; 0 when nothing went through, never below 0. */
const lossPct = (lost: number, all: number) => (all > 0 ? Math.max(0, Math.round((lost / all) * 1000) / 10) : 0);

function put(record: PeerStats, key: keyof PeerStats, value: number | undefined): void {
  if (value !== undefined) record[key] = value;
}

/** The own microphone stream as the receiving side reports it. */
export function measureOwn(identity: string, entries: Iterable<StatsEntry>, baselines: LossBaselines): PeerStats {
  const record: PeerStats = {};
  const sentKey = `${identity}:sent`;
  for (const entry of entries) {
    if (entry.type === 'remote-inbound-rtp') {
      put(record, 'rtt', ms(entry.roundTripTime));
      put(record, 'jitterMs', ms(entry.jitter));
      if (num(entry.packetsLost)) {
        const sent = baselines.get(sentKey)?.total ?? 0;
        const base = baselines.get(identity) ?? { lost: 0, total: 0 };
        record.lossPct = lossPct(entry.packetsLost - base.lost, sent - base.total);
        baselines.set(identity, { lost: entry.packetsLost, total: sent });
      }
    } else if (entry.type === 'outbound-rtp' && num(entry.packetsSent)) {
      baselines.set(sentKey, { lost: 0, total: entry.packetsSent });
    }
  }
  return record;
}

/** A remote participant's stream as received here, overridden by what it broadcast of itself. */
export function measureRemote(
  identity: string,
  entries: Iterable<StatsEntry>,
  baselines: LossBaselines,
  broadcast: BroadcastState | undefined,
): PeerStats {
  const record: PeerStats = {};
  for (const entry of entries) {
    if (entry.type !== 'inbound-rtp') continue;
    put(record, 'jitterMs', ms(entry.jitter));
    const lost = num(entry.packetsLost) ? entry.packetsLost : 0;
    const received = num(entry.packetsReceived) ? entry.packetsReceived : 0;
    const base = baselines.get(identity) ?? { lost: 0, total: 0 };
    record.lossPct = lossPct(lost - base.lost, received + lost - base.total);
    baselines.set(identity, { lost, total: received + lost });
  }
  if (broadcast) {
    put(record, 'rtt', broadcast.rtt);
    put(record, 'jitterMs', broadcast.jit);
    put(record, 'lossPct', broadcast.loss);
  }
  return record;
}

/** The own figures as one text; a change of it is what the own state broadcast follows. */
export function statsKey(own: PeerStats | undefined): string {
  return [own?.rtt, own?.jitterMs, own?.lossPct].map((v) => (v === undefined ? '' : String(v))).join('/');
}

interface MeasuredParticipant {
  identity: string;
  getTrackPublication(source: Track.Source): { track?: { getRTCStatsReport(): Promise<RTCStatsReport | undefined> } } | undefined;
}

/** The statistics report of a participant's microphone track; nothing when it has none or the reading fails. */
async function micStats(p: MeasuredParticipant): Promise<StatsEntry[]> {
  const track = p.getTrackPublication(Track.Source.Microphone)?.track;
  if (!track) return [];
  try {
    const report = await track.getRTCStatsReport();
    return report ? ([...report.values()] as StatsEntry[]) : [];
  } catch {
    return [];
  }
}

/**
 * One statistics pass: the own participant first, then each remote one. The own round trip falls
 * back to `ping` (the service's health call) when the report has none.
 */
export async function measureRoom(
  local: MeasuredParticipant,
  remotes: Iterable<MeasuredParticipant>,
  state: { baselines: LossBaselines; broadcasts: ReadonlyMap<string, BroadcastState>; ping(): Promise<number> },
): Promise<Map<string, PeerStats>> {
  const stats = new Map<string, PeerStats>();
  const own = measureOwn(local.identity, await micStats(local), state.baselines);
  stats.set(local.identity, own);
  for (const p of remotes) {
    stats.set(p.identity, measureRemote(p.identity, await micStats(p), state.baselines, state.broadcasts.get(p.identity)));
  }
  if (own.rtt === undefined) put(own, 'rtt', await state.ping().catch(() => undefined));
  return stats;
}
