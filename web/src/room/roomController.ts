import {
  ConnectionState,
  DisconnectReason,
  RoomEvent,
  Track,
  type BaseKeyProvider,
  type Participant,
  type Room,
  type RoomOptions,
} from 'livekit-client';
import { ApiError } from '../api/apiError';
import type { ErrorReporter } from '../api/errorReporter';
import { errorText } from '../api/errorText';
import { parseParticipantMetadata, parseRoomTitle, type Role } from '../api/metadata';
import type { RoomApi, SfxClip } from '../api/roomApi';
import { formatInviteCode, parseInviteCode, type Invite } from '../crypto/inviteCode';
import { audioContainer } from './audioContainer';
import { CAPTURE_DEFAULTS, DEFAULT_TITLE, REJOIN, SMALL_ROOM_MAX, STATE_TOPIC } from './constants';
import { joinErrorKey } from './joinError';
import { systemLine, type ChatMessage } from './messages';
import { metadataPersistent, readTokenReply, type RoomInfoState } from './tokenReply';

/** The part of a LiveKit room the controller touches. */
export type LiveRoom = Pick<
  Room,
  'name' | 'state' | 'localParticipant' | 'on' | 'connect' | 'disconnect' | 'startAudio' | 'setE2EEEnabled'
>;

export type RoomStatus = 'idle' | 'connecting' | 'connected' | 'reconnecting';

export interface LocalMediaState {
  micOn: boolean;
  deafened: boolean;
  pttEnabled: boolean;
  pttKey: string;
  held: boolean;
  noise: boolean;
}

export interface JoinOptions {
  /** An invite code; absent to create a new room. */
  invite?: string;
  title?: string;
  /** The display name. */
  name: string;
  micOn: boolean;
  noise: boolean;
}

export interface JoinResult {
  invite: Invite;
  title: string;
}

/** What the interface sees; a new object after every change. */
export interface RoomView {
  status: RoomStatus;
  /** An interface text key, or null. */
  error: string | null;
  messages: ChatMessage[];
  invite: Invite | null;
  title: string;
  encrypted: boolean;
  myRole: Role;
  roomInfo: RoomInfoState | null;
  /** The rendered copy of the local media state. */
  media: LocalMediaState;
}

export interface MediaEncryption {
  /** Whether the webview can encrypt media frames. */
  supported(): boolean;
  /** LiveKit's encryption worker, started as a module worker. */
  startWorker(): Worker;
  /** LiveKit's external key provider in shared-key mode. */
  keyProvider(): BaseKeyProvider & { setKey(key: string): Promise<void> };
}

export interface RoomSounds {
  setRoomClips(clips: SfxClip[]): void;
  playJoinLeave(kind: 'join' | 'leave'): void;
}

export interface ChatHistoryRequest {
  room: string;
  token: string;
  chatKey: CryptoKey;
  identity: string;
}

export interface RoomControllerDeps {
  api: Pick<RoomApi, 'createRoom' | 'token'>;
  keys: {
    newSecret(): string;
    roomProof(secret: string): Promise<string>;
    deriveChatKey(secret: string): Promise<CryptoKey>;
  };
  /** Makes the LiveKit room of one join. */
  createRoom(options: Partial<RoomOptions>): LiveRoom;
  e2ee: MediaEncryption;
  /** Opens or closes the own microphone in a connected room. */
  microphone(room: LiveRoom, open: boolean, maxBitrate: number | undefined): Promise<void>;
  /** Loads the room's stored chat in the background, once it is connected. */
  loadChatHistory?(request: ChatHistoryRequest): Promise<void>;
  sounds: RoomSounds;
  report: ErrorReporter['report'];
  /** The page, for its "online" event and its online flag. */
  window: {
    addEventListener(type: 'online', listener: () => void): void;
    removeEventListener(type: 'online', listener: () => void): void;
    navigator: { onLine: boolean };
  };
  document: Document;
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
}

/** A join that a leave, or a newer room, overtook while it was waiting. */
class Overtaken extends Error {}

/** Disconnect reasons after which the room is left instead of rejoined. */
const FINAL_REASONS: ReadonlySet<DisconnectReason | undefined> = new Set([
  DisconnectReason.CLIENT_INITIATED,
  DisconnectReason.PARTICIPANT_REMOVED,
  DisconnectReason.ROOM_DELETED,
  DisconnectReason.DUPLICATE_IDENTITY,
]);

const nameOf = (p: Participant) => p.name || p.identity;
const failureMessage = (e: unknown) => (e instanceof Error ? e.message : errorText(e).message);

/**
 * The one controller of the voice room: at most one LiveKit connection and everything that
 * belongs to it. React reads it as an external store.
 */
export class RoomController {
  private view: RoomView;
  private readonly listeners = new Set<() => void>();
  private readonly media: LocalMediaState;
  private readonly audio: ReturnType<typeof audioContainer>;
  private room: LiveRoom | null = null;
  private worker: Worker | null = null;
  private audioBitrate: number | undefined;
  private rejoinInfo: JoinOptions | null = null;
  private joinBusy = false;
  /** Each rejoin cycle and each leave counts up; an attempt of an older cycle does nothing. */
  private generation = 0;
  /** Counts leaves; a join that a leave overtook ends quietly. */
  private leaves = 0;

  constructor(
    start: { pttKey: string; noise: boolean },
    private readonly deps: RoomControllerDeps,
  ) {
    this.media = { micOn: true, deafened: false, pttEnabled: false, pttKey: start.pttKey, held: false, noise: start.noise };
    this.audio = audioContainer(deps.document);
    this.view = {
      status: 'idle', error: null, messages: [], invite: null, title: '', encrypted: false,
      myRole: 'member', roomInfo: null, media: { ...this.media },
    };
  }

  // React's external store.
  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly getSnapshot = (): RoomView => this.view;

  /** Listens for the network's return; the returned function stops that and leaves. */
  start(): () => void {
    const online = () => {
      if (this.rejoinInfo && !this.room) this.autoRejoin();
    };
    this.deps.window.addEventListener('online', online);
    return () => {
      this.deps.window.removeEventListener('online', online);
      void this.leave();
    };
  }

  clearError(): void {
    this.update({ error: null });
  }

  /** Joins the room of an invite code, or creates one; null when it failed (error set) or another join runs. */
  join(options: JoinOptions): Promise<JoinResult | null> {
    return this.runJoin(options, false);
  }

  async leave(): Promise<void> {
    this.generation++;
    this.leaves++;
    this.rejoinInfo = null;
    await this.tearDown();
    this.media.held = false;
    this.deps.sounds.setRoomClips([]);
    this.update({
      messages: [], status: 'idle', invite: null, roomInfo: null, title: '', encrypted: false,
      myRole: 'member', media: { ...this.media },
    });
  }

  private update(change: Partial<RoomView>): void {
    this.view = { ...this.view, ...change };
    for (const listener of [...this.listeners]) listener();
  }

  private renderMedia(): void {
    this.update({ media: { ...this.media } });
  }

  private addSystemLine(subject: string, event: string): void {
    this.update({ messages: [...this.view.messages, systemLine(subject, event, this.deps.now())] });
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
    if (this.room) await this.tearDown();
    const leaves = this.leaves;
    let room: LiveRoom | null = null;
    const overtaken = () => this.leaves !== leaves || (room !== null && this.room !== room);
    const stillOurs = () => {
      if (overtaken()) throw new Overtaken();
    };
    this.update({ error: null, status: this.view.status === 'reconnecting' ? 'reconnecting' : 'connecting' });
    Object.assign(this.media, { micOn: options.micOn, noise: options.noise, deafened: false, held: false });
    this.renderMedia();
    try {
      const { invite, proof } = await this.inviteOf(options);
      stillOurs();
      const reply = readTokenReply(await this.deps.api.token(invite.room, proof, options.name, options.title));
      stillOurs();
      this.audioBitrate = reply.audioBitrate;
      this.update({ roomInfo: reply.roomInfo });
      this.deps.sounds.setRoomClips(reply.roomInfo.sfx);

      const encrypted = this.deps.e2ee.supported();
      const keyProvider = this.deps.e2ee.keyProvider();
      const worker = encrypted ? this.deps.e2ee.startWorker() : null;
      this.worker = worker;
      const chatKey = await this.deps.keys.deriveChatKey(invite.secret);
      stillOurs();
      room = this.deps.createRoom(roomOptions(worker && { keyProvider, worker }));
      this.room = room;
      this.listen(room, options.title);
      if (encrypted) {
        // The room secret itself is the shared media key.
        await keyProvider.setKey(invite.secret);
        stillOurs();
        await room.setE2EEEnabled(true);
        stillOurs();
      }
      await room.connect(reply.url, reply.token);
      stillOurs();
      room.startAudio().catch(() => {});

      const title = reply.title || options.title || DEFAULT_TITLE;
      this.rejoinInfo = { ...options, invite: formatInviteCode(invite), title };
      this.update({ myRole: reply.role, invite, encrypted, title, status: 'connected', messages: [] });
      const identity = room.localParticipant.identity;
      this.deps.loadChatHistory?.({ room: invite.room, token: reply.token, chatKey, identity }).catch(() => {});
      if (reply.roomInfo.motd) this.addSystemLine('📌', `motd ${reply.roomInfo.motd}`);
      await this.applyMicState();
      stillOurs();
      this.sendState();
      return { invite, title };
    } catch (e) {
      // A leave during the join also makes the room's own steps fail; that is no failure to report.
      if (e instanceof Overtaken || overtaken()) return null;
      console.error('join', e);
      this.deps.report('error', `join failed: ${failureMessage(e)}`, {
        stack: e instanceof Error ? e.stack : undefined,
        context: options.invite !== undefined ? 'join by code' : 'create room',
      });
      // Only a rejoin attempt keeps its state for the next try; a join the user started ends here.
      if (rejoin) await this.tearDown();
      else await this.leave();
      this.update({ error: joinErrorKey(e) });
      return null;
    }
  }

  private async inviteOf(options: JoinOptions): Promise<{ invite: Invite; proof: string }> {
    const { keys, api } = this.deps;
    if (options.invite !== undefined) {
      const invite = parseInviteCode(options.invite);
      if (!invite) throw new ApiError('bad_invite', 0);
      return { invite, proof: await keys.roomProof(invite.secret) };
    }
    const secret = keys.newSecret();
    const proof = await keys.roomProof(secret);
    const { code } = await api.createRoom(options.title || DEFAULT_TITLE, proof);
    if (typeof code !== 'string' || !code) throw new ApiError('server_error', 0);
    return { invite: { room: code, secret }, proof };
  }

  /** The room events; those of a room that has been replaced are ignored. */
  private listen(room: LiveRoom, joinTitle: string | undefined): void {
    const current = () => room === this.room;
    const local = (p: Participant) => p.identity === room.localParticipant.identity;
    room
      .on(RoomEvent.ParticipantConnected, (p) => {
        if (!current()) return;
        this.addSystemLine(nameOf(p), 'joined');
        if (!this.media.deafened) this.deps.sounds.playJoinLeave('join');
        // The newcomer learns the own state.
        this.sendState();
      })
      .on(RoomEvent.ParticipantDisconnected, (p) => {
        if (!current()) return;
        this.addSystemLine(nameOf(p), 'left');
        if (!this.media.deafened) this.deps.sounds.playJoinLeave('leave');
      })
      .on(RoomEvent.TrackSubscribed, (track) => {
        if (current() && track.kind === Track.Kind.Audio) this.audio.add(track, track.attach());
      })
      .on(RoomEvent.TrackUnsubscribed, (track) => this.audio.remove(track, track.detach()))
      .on(RoomEvent.ParticipantPermissionsChanged, (_previous, p) => {
        if (current() && local(p)) void this.applyMicState();
      })
      .on(RoomEvent.ParticipantMetadataChanged, (_previous, p) => {
        if (current() && local(p)) this.update({ myRole: parseParticipantMetadata(p.metadata).role });
      })
      .on(RoomEvent.EncryptionError, (error) => {
        if (!current()) return;
        console.error('e2ee', error);
        this.deps.report('warn', `e2ee: ${failureMessage(error)}`);
      })
      .on(RoomEvent.Reconnecting, () => {
        if (current()) this.update({ status: 'reconnecting' });
      })
      .on(RoomEvent.Reconnected, () => {
        if (!current()) return;
        this.update({ status: 'connected' });
        void this.applyMicState();
      })
      .on(RoomEvent.RoomMetadataChanged, (metadata) => {
        if (current()) this.roomMetadataChanged(metadata, joinTitle);
      })
      .on(RoomEvent.MediaDevicesError, (error) => {
        if (!current()) return;
        console.error('media', error);
        this.update({ error: 'errMic' });
      })
      .on(RoomEvent.Disconnected, (reason) => {
        if (current()) this.disconnected(reason);
      });
  }

  private roomMetadataChanged(metadata: string, joinTitle: string | undefined): void {
    const title = parseRoomTitle(metadata, joinTitle || DEFAULT_TITLE);
    const persistent = metadataPersistent(metadata);
    const info = this.view.roomInfo;
    this.update({
      title,
      ...(info && persistent !== undefined ? { roomInfo: { ...info, persistent, max: persistent ? 0 : SMALL_ROOM_MAX } } : {}),
    });
  }

  private disconnected(reason: DisconnectReason | undefined): void {
    if (FINAL_REASONS.has(reason) || !this.rejoinInfo) {
      if (reason === DisconnectReason.PARTICIPANT_REMOVED) this.update({ error: 'kicked' });
      void this.leave();
      return;
    }
    this.deps.report('warn', `disconnected (${reason ?? 'unknown'}), auto-rejoin`);
    void this.tearDown();
    this.update({ status: 'reconnecting' });
    this.autoRejoin();
  }

  /** Joins again with the last join's options until it works, the user leaves or five minutes pass. */
  private autoRejoin(): void {
    const generation = ++this.generation;
    const started = this.deps.now();
    let wait: number = REJOIN.firstWaitMs;
    const attempt = async () => {
      const info = this.rejoinInfo;
      if (generation !== this.generation || !info) return;
      if (this.deps.now() - started > REJOIN.giveUpMs) {
        this.deps.report('error', 'auto-rejoin gave up after 5 minutes');
        await this.leave();
        this.update({ error: 'errNetwork' });
        return;
      }
      if (!this.deps.window.navigator.onLine) {
        this.deps.setTimeout(attempt, REJOIN.offlineRecheckMs);
        return;
      }
      if (this.room?.state === ConnectionState.Connected) return;
      const joined = await this.runJoin({ ...info, micOn: this.media.micOn }, true);
      if (joined || generation !== this.generation) return;
      this.update({ status: 'reconnecting' });
      wait = Math.min(wait * 2, REJOIN.maxWaitMs);
      this.deps.setTimeout(attempt, wait);
    };
    this.deps.setTimeout(attempt, wait);
  }

  /** Drops the room and what belongs to it; nothing visible changes. */
  private async tearDown(): Promise<void> {
    const { room, worker } = this;
    this.room = null;
    this.worker = null;
    try {
      await room?.disconnect();
    } catch {
      // A room that cannot say goodbye is gone all the same.
    }
    worker?.terminate();
    this.audio.empty();
    this.media.held = false;
  }

  private async applyMicState(): Promise<void> {
    const room = this.room;
    if (!room || room.state !== ConnectionState.Connected) return;
    const { micOn, deafened, pttEnabled, held } = this.media;
    try {
      await this.deps.microphone(room, micOn && !deafened && (!pttEnabled || held), this.audioBitrate);
    } catch (e) {
      // The room stays connected; the next change tries again.
      console.error('mic', e);
      this.deps.report('warn', `mic failed: ${failureMessage(e)}`);
      this.update({ error: 'errMic' });
    }
  }

  /** The own state for everyone in the room, in clear; a failure is ignored. */
  private sendState(): void {
    const room = this.room;
    if (!room || room.state !== ConnectionState.Connected) return;
    const state = { micOff: !this.media.micOn, deafened: this.media.deafened };
    room.localParticipant
      .publishData(new TextEncoder().encode(JSON.stringify(state)), { reliable: true, topic: STATE_TOPIC })
      .catch(() => {});
  }
}

function roomOptions(e2ee: RoomOptions['e2ee'] | null): Partial<RoomOptions> {
  return {
    adaptiveStream: false,
    dynacast: false,
    stopLocalTrackOnUnpublish: true,
    audioCaptureDefaults: { ...CAPTURE_DEFAULTS },
    // Redundant audio does not survive frame encryption.
    publishDefaults: { dtx: true, red: !e2ee },
    ...(e2ee ? { e2ee } : {}),
  };
}
