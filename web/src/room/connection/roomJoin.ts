import { ConnectionState, DisconnectReason, type RoomOptions } from 'livekit-client';
import { ApiError } from '../../api/apiError';
import { formatInviteCode, parseInviteCode, type Invite } from '../../crypto/inviteCode';
import { CAPTURE_DEFAULTS, DEFAULT_TITLE, REJOIN } from '../constants';
import { joinErrorKey } from './joinError';
import { failureMessage } from '../roomCore';
import { listenToRoom, type RoomParts } from './roomEvents';
import type { JoinOptions, JoinResult, LiveRoom } from '../roomTypes';
import { Overtaken } from '../overtaken';
import { readTokenReply } from './tokenReply';

/** The room of a join the user started dropped before the join was done. */
class DroppedWhileJoining extends Error {
  constructor() {
    super('the connection was lost while joining');
  }
}

/** Disconnect reasons after which the room is left instead of rejoined. */
const FINAL_REASONS: ReadonlySet<DisconnectReason | undefined> = new Set([
  DisconnectReason.CLIENT_INITIATED,
  DisconnectReason.PARTICIPANT_REMOVED,
  DisconnectReason.ROOM_DELETED,
  DisconnectReason.DUPLICATE_IDENTITY,
]);

/** Joining, leaving, and rejoining a room that dropped: at most one LiveKit connection at a time. */
export class RoomJoin {
  private worker: Worker | null = null;
  private rejoinInfo: JoinOptions | null = null;
  private joinBusy = false;
  /** The room of the running join dropped; that join fails with an error instead of ending quietly. */
  private droppedWhileJoining = false;
  /** Each rejoin cycle and each leave counts up; an attempt of an older cycle does nothing. */
  private generation = 0;
  /** Counts leaves; a join that a leave overtook ends quietly. */
  private leaves = 0;
  /** Ends the service requests of the running join: a leave does not wait for them to answer. */
  private joinRequests: AbortController | null = null;

  constructor(private readonly parts: Omit<RoomParts, 'disconnected'>) {}

  /** Joins the room of an invite code, or creates one; null when it failed (error set) or another join runs. */
  join(options: JoinOptions): Promise<JoinResult | null> {
    return this.runJoin(options, false);
  }

  /** The network came back: a room that dropped while offline is joined again. */
  online(): void {
    if (this.rejoinInfo && !this.parts.core.room) this.autoRejoin();
  }

  async leave(): Promise<void> {
    const { core, peers, chat } = this.parts;
    peers.forgetVolumes();
    this.joinRequests?.abort();
    this.generation++;
    this.leaves++;
    this.rejoinInfo = null;
    await this.tearDown();
    core.media.held = false;
    core.deps.sounds.setRoomClips([]);
    chat.clear();
    core.update({
      status: 'idle', invite: null, roomInfo: null, title: '', encrypted: false,
      myRole: 'member', media: { ...core.media }, peers: [], shares: [],
    });
  }

  private async runJoin(options: JoinOptions, rejoin: boolean): Promise<JoinResult | null> {
    if (this.joinBusy) return null;
    this.joinBusy = true;
    try {
      return await this.joinSteps(options, rejoin);
    } finally {
      this.joinBusy = false;
    }
  }

  private async joinSteps(options: JoinOptions, rejoin: boolean): Promise<JoinResult | null> {
    const { core, peers, media, devices, chat } = this.parts;
    const { deps } = core;
    if (core.room) await this.tearDown();
    const leaves = this.leaves;
    let room: LiveRoom | null = null;
    const overtaken = () => this.leaves !== leaves || (room !== null && core.room !== room);
    this.droppedWhileJoining = false;
    const stillOurs = () => {
      if (overtaken()) throw new Overtaken();
      if (this.droppedWhileJoining) throw new DroppedWhileJoining();
    };
    core.update({ error: null, status: core.getSnapshot().status === 'reconnecting' ? 'reconnecting' : 'connecting' });
    Object.assign(core.media, { micOn: options.micOn, noise: options.noise, deafened: false, held: false });
    core.renderMedia();
    const requests = new AbortController();
    this.joinRequests = requests;
    try {
      const { invite, proof } = await this.inviteOf(options, requests.signal);
      stillOurs();
      const reply = readTokenReply(await deps.api.token(invite.room, proof, options.name, options.title, requests.signal));
      stillOurs();
      media.joined(reply);
      core.update({ roomInfo: reply.roomInfo });
      deps.sounds.setRoomClips(reply.roomInfo.sfx);

      const encrypted = deps.e2ee.supported();
      const keyProvider = deps.e2ee.keyProvider();
      const worker = encrypted ? deps.e2ee.startWorker() : null;
      this.worker = worker;
      const chatKey = await deps.keys.deriveChatKey(invite.secret);
      stillOurs();
      const { micId, speakerId } = core.getSnapshot();
      room = deps.createRoom(roomOptions(worker && { keyProvider, worker }, micId, speakerId));
      core.room = room;
      core.session = { room, code: invite.room, chatKey, roomToken: reply.token };
      listenToRoom(room, options.title, { ...this.parts, disconnected: (reason) => this.disconnected(reason) });
      if (encrypted) {
        // The room secret itself is the shared media key.
        await keyProvider.setKey(invite.secret);
        stillOurs();
        await room.setE2EEEnabled(true);
        stillOurs();
      }
      await room.connect(reply.url, reply.token);
      stillOurs();
      peers.applyVolumes();
      room.startAudio().catch(() => {});
      void devices.refresh();

      const title = reply.title || options.title || DEFAULT_TITLE;
      this.rejoinInfo = { ...options, invite: formatInviteCode(invite), title };
      chat.clear();
      core.update({ myRole: reply.role, invite, encrypted, title, status: 'connected' });
      const identity = room.localParticipant.identity;
      void chat.loadHistory({ room: invite.room, token: reply.token, chatKey, identity });
      if (reply.roomInfo.motd) chat.addSystemLine('📌', `motd ${reply.roomInfo.motd}`);
      await media.applyMicState();
      stillOurs();
      peers.sendState();
      peers.rebuild();
      return { invite, title };
    } catch (e) {
      // A leave during the join also makes the room's own steps fail; that is no failure to report.
      if (e instanceof Overtaken || overtaken()) return null;
      console.error('join', e);
      deps.report('error', `join failed: ${failureMessage(e)}`, {
        stack: e instanceof Error ? e.stack : undefined,
        context: options.invite !== undefined ? 'join by code' : 'create room',
      });
      // Only a rejoin attempt keeps its state for the next try; a join the user started ends here.
      if (rejoin) await this.tearDown();
      else await this.leave();
      core.update({ error: joinErrorKey(e) });
      return null;
    }
  }

  private async inviteOf(options: JoinOptions, signal: AbortSignal): Promise<{ invite: Invite; proof: string }> {
    const { keys, api } = this.parts.core.deps;
    if (options.invite !== undefined) {
      const invite = parseInviteCode(options.invite);
      if (!invite) throw new ApiError('bad_invite', 0);
      return { invite, proof: await keys.roomProof(invite.secret) };
    }
    const secret = keys.newSecret();
    const proof = await keys.roomProof(secret);
    const { code } = await api.createRoom(options.title || DEFAULT_TITLE, proof, signal);
    if (typeof code !== 'string' || !code) throw new ApiError('server_error', 0);
    return { invite: { room: code, secret }, proof };
  }

  private disconnected(reason: DisconnectReason | undefined): void {
    const { core } = this.parts;
    if (this.joinBusy && !this.rejoinInfo && !FINAL_REASONS.has(reason)) {
      // A room that could not connect, or dropped before its join was done. A leave here would
      // make the join end quietly, as if the user had left: the join fails by itself and says so.
      this.droppedWhileJoining = true;
      return;
    }
    if (FINAL_REASONS.has(reason) || !this.rejoinInfo) {
      if (reason === DisconnectReason.PARTICIPANT_REMOVED) core.update({ error: 'kicked' });
      void this.leave();
      return;
    }
    core.deps.report('warn', `disconnected (${reason ?? 'unknown'}), auto-rejoin`);
    void this.tearDown();
    core.update({ status: 'reconnecting' });
    this.autoRejoin();
  }

  /** Joins again with the last join's options until it works, the user leaves or five minutes pass. */
  private autoRejoin(): void {
    const { core } = this.parts;
    const { deps } = core;
    const generation = ++this.generation;
    const started = deps.now();
    let wait: number = REJOIN.firstWaitMs;
    // What the last attempt failed with: a service that answered (the room is gone) says so at the end.
    let failure: string | null = null;
    const attempt = async () => {
      const info = this.rejoinInfo;
      if (generation !== this.generation || !info) return;
      if (deps.now() - started > REJOIN.giveUpMs) {
        deps.report('error', 'auto-rejoin gave up after 5 minutes');
        await this.leave();
        core.update({ error: failure ?? 'errNetwork' });
        return;
      }
      if (!deps.window.navigator.onLine) {
        deps.setTimeout(attempt, REJOIN.offlineRecheckMs);
        return;
      }
      if (core.room?.state === ConnectionState.Connected) return;
      const joined = await this.runJoin({ ...info, micOn: core.media.micOn }, true);
      if (joined || generation !== this.generation) return;
      failure = core.getSnapshot().error;
      core.update({ status: 'reconnecting' });
      wait = Math.min(wait * 2, REJOIN.maxWaitMs);
      deps.setTimeout(attempt, wait);
    };
    deps.setTimeout(attempt, wait);
  }

  /** Drops the room and what belongs to it; nothing visible changes. */
  private async tearDown(): Promise<void> {
    const { core, peers, media } = this.parts;
    const { room } = core;
    const { worker } = this;
    core.room = null;
    core.session = null;
    this.worker = null;
    peers.dropRoom();
    media.dropRoom();
    try {
      await room?.disconnect();
    } catch {
      // A room that cannot say goodbye is gone all the same.
    }
    worker?.terminate();
    core.audio.empty();
    core.media.held = false;
  }
}

function roomOptions(e2ee: RoomOptions['e2ee'] | null, micId: string, speakerId: string): Partial<RoomOptions> {
  return {
    adaptiveStream: false,
    dynacast: false,
    stopLocalTrackOnUnpublish: true,
    audioCaptureDefaults: { ...CAPTURE_DEFAULTS, ...(micId ? { deviceId: micId } : {}) },
    ...(speakerId ? { audioOutput: { deviceId: speakerId } } : {}),
    // Redundant audio does not survive frame encryption.
    publishDefaults: { dtx: true, red: !e2ee },
    ...(e2ee ? { e2ee } : {}),
  };
}
