import { ConnectionState, type RemoteParticipant } from 'livekit-client';
import { parseParticipantMetadata } from '../../api/metadata';
import { measureRoom, statsKey, type LossBaselines } from './connectionStats';
import { LEVEL_METER_MS, PEER_STATE_BURST, PEER_STATES_PER_SECOND, STATE_TOPIC, STATS_MS } from '../constants';
import { LevelMeter, levelStep } from '../media/levelMeter';
import { microphoneTrack } from '../media/localMedia';
import { buildPeerRows, buildShareTiles, type BroadcastState, type PeerStats } from './peerRows';
import { clampVolume, storedVolume, storeVolume } from './peerVolumes';
import type { RoomCore } from '../roomCore';
import { decodeState, encodeState } from './stateBroadcast';
import { SenderBudget } from '../senderBudget';

/**
 * The rows of the participants and what feeds them: playback volumes, the own level, the
 * measured statistics and the states the participants broadcast, with the loops that run while
 * connected.
 */
export class RoomPeers {
  /** Playback volume by identity; kept through a rejoin, dropped by leave. */
  private readonly volumes = new Map<string, number>();
  private stats = new Map<string, PeerStats>();
  private readonly broadcasts = new Map<string, BroadcastState>();
  /** A new map for each room, so that a pass of a former room cannot touch the counts of this one. */
  private baselines: LossBaselines = new Map();
  private lastStatsKey: string | null = null;
  private localLevel = 0;
  private levelStep = 0;
  /** Ends the level meter and the statistics loop, which run only while connected. */
  private stopLoops: (() => void) | null = null;
  private stateBudget = this.freshStateBudget();
  /** The latest state of each sender over its budget, applied when the budget allows. */
  private readonly heldStates = new Map<string, Uint8Array>();
  private heldTimer = false;
  /** Reads the level meter now; none while not connected. */
  private readMeter: (() => void) | null = null;

  constructor(private readonly core: RoomCore) {}

  /** What belonged to the former room; the volumes stay for a rejoin. */
  dropRoom(): void {
    this.stats = new Map();
    this.broadcasts.clear();
    this.heldStates.clear();
    this.stateBudget = this.freshStateBudget();
    this.baselines = new Map();
    this.lastStatsKey = null;
  }

  forgetVolumes(): void {
    this.volumes.clear();
  }

  hasVolume(identity: string): boolean {
    return this.volumes.has(identity);
  }

  departed(identity: string): void {
    this.stats.delete(identity);
    this.broadcasts.delete(identity);
    this.heldStates.delete(identity);
    this.stateBudget.forget(identity);
  }

  /** Plays a remote participant at its recorded volume, else the one stored for its client id; silent while deafened. */
  applyVolume(p: RemoteParticipant): void {
    const volume = this.volumes.get(p.identity) ?? storedVolume(this.core.deps.storage, parseParticipantMetadata(p.metadata).cid);
    this.volumes.set(p.identity, volume);
    this.playAt(p, volume);
  }

  applyVolumes(): void {
    for (const p of this.core.room?.remoteParticipants.values() ?? []) this.applyVolume(p);
  }

  private playAt(p: RemoteParticipant, volume: number): void {
    try {
      p.setVolume(this.core.media.deafened ? 0 : Math.min(1, volume));
    } catch (e) {
      console.warn('setVolume', e);
    }
  }

  /** 0 silences a participant for oneself, 1 undoes it; remembered for its client id. */
  setVolume(identity: string, volume: number): void {
    const p = this.core.room?.remoteParticipants.get(identity);
    if (!p) return;
    const value = clampVolume(volume);
    this.volumes.set(identity, value);
    const { cid } = parseParticipantMetadata(p.metadata);
    if (cid !== null) storeVolume(this.core.deps.storage, cid, value);
    this.playAt(p, value);
    this.rebuild();
  }

  rebuild(): void {
    const { room, media } = this.core;
    const view = this.core.getSnapshot();
    if (!room) {
      if (view.peers.length || view.shares.length) this.core.update({ peers: [], shares: [] });
      return;
    }
    const local = room.localParticipant;
    const remotes = [...room.remoteParticipants.values()];
    const { localLevel, volumes, stats, broadcasts } = this;
    const peers = buildPeerRows(local, remotes, { media, localLevel, volumes, stats, broadcasts }, view.peers);
    const shares = buildShareTiles(local, remotes, view.shares);
    if (peers !== view.peers || shares !== view.shares) this.core.update({ peers, shares });
  }

  /** The level the screen shows when shown again is the one of now, not of when it was hidden. */
  shown(): void {
    this.readMeter?.();
  }

  /** The loops run only while connected. */
  statusChanged(): void {
    this.stopLoops?.();
    this.stopLoops = null;
    this.readMeter = null;
    if (this.core.getSnapshot().status === 'connected') this.startLoops();
  }

  private startLoops(): void {
    const { deps } = this.core;
    const meter = new LevelMeter(deps.openAnalyser);
    let stopped = false;
    const tick = () => {
      if (!stopped) this.meterTick(meter);
    };
    this.readMeter = tick;
    const pass = () => void this.statsPass(() => stopped);
    const timers = [deps.setInterval(tick, LEVEL_METER_MS), deps.setInterval(pass, STATS_MS)];
    pass();
    this.stopLoops = () => {
      stopped = true;
      for (const t of timers) deps.clearInterval(t);
      meter.close();
      this.localLevel = 0;
    };
  }

  /** The meter only feeds the own row's drawing: hidden, it reads nothing. */
  private meterTick(meter: LevelMeter): void {
    if (this.core.hidden()) return;
    const { room } = this.core;
    const track = room && microphoneTrack(room.localParticipant)?.mediaStreamTrack;
    try {
      this.localLevel = meter.read(track ?? undefined);
    } catch {
      // An audio context the webview refuses: no level this tick.
      this.localLevel = 0;
    }
    const step = levelStep(this.localLevel);
    if (step === this.levelStep) return;
    this.levelStep = step;
    this.rebuild();
  }

  /** Passes may overlap; each replaces the statistics when it ends, unless it was stopped meanwhile. */
  private async statsPass(stopped: () => boolean): Promise<void> {
    const { room } = this.core;
    if (!room) return;
    const { baselines, broadcasts } = this;
    const stats = await measureRoom(room.localParticipant, [...room.remoteParticipants.values()], {
      baselines,
      broadcasts,
      ping: () => this.core.deps.api.ping(),
    });
    if (stopped() || room !== this.core.room) return;
    this.stats = stats;
    this.rebuild();
    const key = statsKey(stats.get(room.localParticipant.identity));
    if (key === this.lastStatsKey) return;
    this.lastStatsKey = key;
    this.sendState();
  }

  /** The own state for everyone in the room, in clear; a failure is ignored. */
  sendState(): void {
    const { room } = this.core;
    if (!room || room.state !== ConnectionState.Connected) return;
    const payload = encodeState(this.core.media, this.stats.get(room.localParticipant.identity));
    room.localParticipant.publishData(payload, { reliable: true, topic: STATE_TOPIC }).catch(() => {});
  }

  /**
   * A participant's broadcast state. A sender over its budget redraws nothing: only its latest
   * state is kept and shown once the budget allows, so no peer can keep the page busy with states.
   */
  stateReceived(identity: string, payload: Uint8Array): void {
    if (!this.stateBudget.take(identity)) {
      this.heldStates.set(identity, payload);
      this.applyHeldLater(this.stateBudget.waitMs(identity));
      return;
    }
    this.heldStates.delete(identity);
    const state = decodeState(payload);
    if (!state) return;
    this.broadcasts.set(identity, state);
    this.rebuild();
  }

  private applyHeldLater(ms: number): void {
    if (this.heldTimer) return;
    this.heldTimer = true;
    this.core.deps.setTimeout(() => {
      this.heldTimer = false;
      const held = [...this.heldStates];
      this.heldStates.clear();
      for (const [identity, payload] of held) this.stateReceived(identity, payload);
    }, ms);
  }

  private freshStateBudget(): SenderBudget {
    return new SenderBudget({ burst: PEER_STATE_BURST, perSecond: PEER_STATES_PER_SECOND }, () => this.core.deps.now(), (sender) =>
      console.warn('state flood', new Error(`states of ${sender} held back`)),
    );
  }
}
