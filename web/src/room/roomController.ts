import {
  ConnectionState,
  DisconnectReason,
  RoomEvent,
  Track,
  type BaseKeyProvider,
  type Participant,
  type RemoteParticipant,
  type Room,
  type RoomOptions,
} from 'livekit-client';
import { ApiError } from '../api/apiError';
import type { ErrorReporter } from '../api/errorReporter';
import { errorText } from '../api/errorText';
import { parseParticipantMetadata, parseRoomTitle, type Role } from '../api/metadata';
import type { ModerationAction, RoomApi, SfxClip, ShareSettings } from '../api/roomApi';
import { readItem, writeItem, type KeyValueStore } from '../api/storage';
import { formatInviteCode, parseInviteCode, type Invite } from '../crypto/inviteCode';
import type { PushToTalkBinding } from '../voice/pushToTalk';
import { audioContainer } from './audioContainer';
import { measureRoom, statsKey, type LossBaselines } from './connectionStats';
import {
  CAPTURE_DEFAULTS, DEFAULT_TITLE, LEVEL_METER_MS, MIC_ID_KEY, REJOIN, SHARE_DEFAULTS, SMALL_ROOM_MAX, SPEAKER_ID_KEY,
  CHAT_TOPIC, FILE_TOPIC, STATE_TOPIC, STATS_MS,
} from './constants';
import { choiceGone, type AudioDevices } from './devices';
import { joinErrorKey } from './joinError';
import { LevelMeter, levelStep, type TrackAnalyser } from './levelMeter';
import { applyVoice, microphoneTrack, shareRefused, syncMicrophone, toggleScreenShare, type VoiceSeams } from './localMedia';
import type { ChatMessage } from './messages';
import { buildPeerRows, buildShareTiles, type BroadcastState, type PeerRow, type PeerStats, type ShareTile } from './peerRows';
import { clampVolume, storedVolume, storeVolume } from './peerVolumes';
import { createRoomAdmin, type AdminApi, type RoomAdmin } from './roomAdmin';
import { RoomChat, type ChatSession, type ChatSounds, type ObjectUrls, type OutgoingFile } from './roomChat';
import { decodeState, encodeState } from './stateBroadcast';
import { metadataPersistent, readTokenReply, type RoomInfoState } from './tokenReply';

/** The part of a LiveKit room the controller touches. */
export type LiveRoom = Pick<
  Room,
  | 'name' | 'state' | 'localParticipant' | 'remoteParticipants' | 'on' | 'connect' | 'disconnect' | 'startAudio'
  | 'setE2EEEnabled' | 'switchActiveDevice' | 'registerByteStreamHandler'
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
  /** The own row first, then the remote participants in arrival order. */
  peers: readonly PeerRow[];
  shares: readonly ShareTile[];
  devices: AudioDevices;
  /** The chosen devices; empty for the system default. */
  micId: string;
  speakerId: string;
}

export interface MediaEncryption {
  /** Whether the webview can encrypt media frames. */
  supported(): boolean;
  /** LiveKit's encryption worker, started as a module worker. */
  startWorker(): Worker;
  /** LiveKit's external key provider in shared-key mode. */
  keyProvider(): BaseKeyProvider & { setKey(key: string): Promise<void> };
}

export interface RoomSounds extends ChatSounds {
  setRoomClips(clips: SfxClip[]): void;
  playJoinLeave(kind: 'join' | 'leave'): void;
  /** The push-to-talk beeps. */
  beep(kind: 'on' | 'off'): void;
}

export type DeviceKind = 'audioinput' | 'audiooutput';

export interface RoomControllerDeps {
  api: Pick<RoomApi, 'createRoom' | 'token' | 'ping' | 'chatHistory' | 'chatStore' | 'chatUpload' | 'chatDownload' | 'roomSfx'> & AdminApi;
  keys: {
    newSecret(): string;
    roomProof(secret: string): Promise<string>;
    deriveChatKey(secret: string): Promise<CryptoKey>;
  };
  /** Makes the LiveKit room of one join. */
  createRoom(options: Partial<RoomOptions>): LiveRoom;
  e2ee: MediaEncryption;
  /** The audio devices of the webview: read without asking for permission, and their changes. */
  devices: {
    list(kind: DeviceKind): Promise<MediaDeviceInfo[]>;
    /** Null where the webview has no media devices. */
    events: {
      addEventListener(type: 'devicechange', listener: () => void): void;
      removeEventListener(type: 'devicechange', listener: () => void): void;
    } | null;
  };
  voice: VoiceSeams & {
    bindPushToTalk(key: string, onHeld: (held: boolean) => void): Promise<PushToTalkBinding>;
  };
  /** The level meter's analyser of the own microphone track. */
  openAnalyser(track: MediaStreamTrack): TrackAnalyser;
  /** Local storage: chosen devices and peer volumes. */
  storage: KeyValueStore;
  /** Object URLs of chat files. */
  urls: ObjectUrls;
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
  setInterval(run: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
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
  private share: ShareSettings = SHARE_DEFAULTS;
  /** Playback volume by identity; kept through a rejoin, dropped by leave. */
  private readonly volumes = new Map<string, number>();
  private stats = new Map<string, PeerStats>();
  private readonly broadcasts = new Map<string, BroadcastState>();
  /** A new map for each room, so that a pass of a former room cannot touch the counts of this one. */
  private baselines: LossBaselines = new Map();
  private lastStatsKey: string | null = null;
  private localLevel = 0;
  private levelStep = 0;
  /** Microphone steps run one after another, so a publish that is under way is never doubled. */
  private micQueue: Promise<void> = Promise.resolve();
  /** Ends the level meter and the statistics loop, which run only while connected. */
  private stopLoops: (() => void) | null = null;
  private ptt: { key: string; release(): void } | null = null;
  /** The chat key and room token of the current join; none during a rejoin. */
  private session: ChatSession | null = null;
  private readonly chat: RoomChat;
  private readonly admin: RoomAdmin;

  constructor(
    start: { pttKey: string; noise: boolean },
    private readonly deps: RoomControllerDeps,
  ) {
    this.media = { micOn: true, deafened: false, pttEnabled: false, pttKey: start.pttKey, held: false, noise: start.noise };
    this.audio = audioContainer(deps.document);
    this.view = {
      status: 'idle', error: null, messages: [], invite: null, title: '', encrypted: false,
      myRole: 'member', roomInfo: null, media: { ...this.media }, peers: [], shares: [],
      devices: { inputs: [], outputs: [] },
      micId: readItem(deps.storage, MIC_ID_KEY) ?? '',
      speakerId: readItem(deps.storage, SPEAKER_ID_KEY) ?? '',
    };
    this.chat = new RoomChat({
      session: () => this.session,
      messages: () => this.view.messages,
      setMessages: (messages) => this.update({ messages }),
      deafened: () => this.media.deafened,
      roomClips: (sfx) => {
        deps.sounds.setRoomClips(sfx);
        if (this.view.roomInfo) this.update({ roomInfo: { ...this.view.roomInfo, sfx } });
      },
    }, deps);
    this.admin = createRoomAdmin({
      access: () => this.session,
      roomInfo: () => this.view.roomInfo,
      setRoomInfo: (roomInfo) => this.update({ roomInfo }),
      setRoomClips: (clips) => deps.sounds.setRoomClips(clips),
    }, deps.api);
  }

  // React's external store.
  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly getSnapshot = (): RoomView => this.view;

  /** Listens for the network's return and device changes; the returned function stops that and leaves. */
  start(): () => void {
    const online = () => {
      if (this.rejoinInfo && !this.room) this.autoRejoin();
    };
    const devicesChanged = () => void this.refreshDevices();
    this.deps.window.addEventListener('online', online);
    this.deps.devices.events?.addEventListener('devicechange', devicesChanged);
    void this.refreshDevices();
    return () => {
      this.deps.window.removeEventListener('online', online);
      this.deps.devices.events?.removeEventListener('devicechange', devicesChanged);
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
    this.volumes.clear();
    this.generation++;
    this.leaves++;
    this.rejoinInfo = null;
    await this.tearDown();
    this.media.held = false;
    this.deps.sounds.setRoomClips([]);
    this.chat.clear();
    this.update({
      status: 'idle', invite: null, roomInfo: null, title: '', encrypted: false,
      myRole: 'member', media: { ...this.media }, peers: [], shares: [],
    });
  }

  private update(change: Partial<RoomView>): void {
    const status = this.view.status;
    this.view = { ...this.view, ...change };
    if (this.view.status !== status) this.statusChanged();
    for (const listener of [...this.listeners]) listener();
  }

  private renderMedia(): void {
    this.update({ media: { ...this.media } });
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
      this.share = reply.share;
      this.update({ roomInfo: reply.roomInfo });
      this.deps.sounds.setRoomClips(reply.roomInfo.sfx);

      const encrypted = this.deps.e2ee.supported();
      const keyProvider = this.deps.e2ee.keyProvider();
      const worker = encrypted ? this.deps.e2ee.startWorker() : null;
      this.worker = worker;
      const chatKey = await this.deps.keys.deriveChatKey(invite.secret);
      stillOurs();
      room = this.deps.createRoom(roomOptions(worker && { keyProvider, worker }, this.view.micId, this.view.speakerId));
      this.room = room;
      this.session = { room, code: invite.room, chatKey, roomToken: reply.token };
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
      for (const p of room.remoteParticipants.values()) this.applyPeerVolume(p);
      room.startAudio().catch(() => {});
      void this.refreshDevices();

      const title = reply.title || options.title || DEFAULT_TITLE;
      this.rejoinInfo = { ...options, invite: formatInviteCode(invite), title };
      this.chat.clear();
      this.update({ myRole: reply.role, invite, encrypted, title, status: 'connected' });
      const identity = room.localParticipant.identity;
      void this.chat.loadHistory({ room: invite.room, token: reply.token, chatKey, identity });
      if (reply.roomInfo.motd) this.chat.addSystemLine('📌', `motd ${reply.roomInfo.motd}`);
      await this.applyMicState();
      stillOurs();
      this.sendState();
      this.rebuildPeers();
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
    room.registerByteStreamHandler(FILE_TOPIC, (reader, sender) => {
      if (current()) void this.chat.fileReceived(reader, sender.identity);
    });
    const rebuild = () => {
      if (current()) this.rebuildPeers();
    };
    room
      .on(RoomEvent.ParticipantConnected, (p) => {
        if (!current()) return;
        this.applyPeerVolume(p);
        this.chat.addSystemLine(nameOf(p), 'joined');
        if (!this.media.deafened) this.deps.sounds.playJoinLeave('join');
        this.rebuildPeers();
        // The newcomer learns the own state.
        this.sendState();
      })
      .on(RoomEvent.ParticipantDisconnected, (p) => {
        if (!current()) return;
        this.stats.delete(p.identity);
        this.broadcasts.delete(p.identity);
        this.chat.addSystemLine(nameOf(p), 'left');
        if (!this.media.deafened) this.deps.sounds.playJoinLeave('leave');
        this.rebuildPeers();
      })
      .on(RoomEvent.TrackSubscribed, (track, _publication, p) => {
        if (!current()) return;
        if (track.kind === Track.Kind.Audio) {
          this.audio.add(track, track.attach());
          this.applyPeerVolume(p);
        }
        this.rebuildPeers();
      })
      .on(RoomEvent.TrackUnsubscribed, (track) => {
        this.audio.remove(track, track.detach());
        rebuild();
      })
      .on(RoomEvent.TrackMuted, rebuild)
      .on(RoomEvent.TrackUnmuted, rebuild)
      .on(RoomEvent.LocalTrackPublished, rebuild)
      .on(RoomEvent.LocalTrackUnpublished, rebuild)
      .on(RoomEvent.ActiveSpeakersChanged, rebuild)
      .on(RoomEvent.ConnectionQualityChanged, rebuild)
      .on(RoomEvent.ParticipantEncryptionStatusChanged, rebuild)
      .on(RoomEvent.ParticipantAttributesChanged, rebuild)
      .on(RoomEvent.ParticipantPermissionsChanged, (_previous, p) => {
        if (!current()) return;
        this.rebuildPeers();
        if (local(p)) void this.applyMicState();
      })
      .on(RoomEvent.ParticipantMetadataChanged, (_previous, p) => {
        if (!current()) return;
        if (local(p)) this.update({ myRole: parseParticipantMetadata(p.metadata).role });
        else if (!this.volumes.has(p.identity)) this.applyPeerVolume(p as RemoteParticipant);
        this.rebuildPeers();
      })
      .on(RoomEvent.DataReceived, (payload, p, _kind, topic) => {
        if (!current()) return;
        if (p && topic === STATE_TOPIC) this.stateReceived(p.identity, payload);
        if (topic === CHAT_TOPIC) void this.chat.received(payload, p);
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
        void this.applyMicState().then(() => this.applyVoiceProcessing());
        void this.refreshDevices();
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
    this.session = null;
    this.worker = null;
    this.stats = new Map();
    this.broadcasts.clear();
    this.baselines = new Map();
    this.lastStatsKey = null;
    // A microphone step stuck on the former room must not hold up the next one.
    this.micQueue = Promise.resolve();
    try {
      await room?.disconnect();
    } catch {
      // A room that cannot say goodbye is gone all the same.
    }
    worker?.terminate();
    this.audio.empty();
    this.media.held = false;
  }

  // Devices.

  /** Reads both device lists and forgets a chosen device that is gone. */
  async refreshDevices(): Promise<void> {
    try {
      const [inputs, outputs] = await Promise.all([this.deps.devices.list('audioinput'), this.deps.devices.list('audiooutput')]);
      this.update({ devices: { inputs, outputs } });
      const room = this.room;
      if (choiceGone(this.view.micId, inputs)) {
        this.choose('micId', '');
        const track = room && microphoneTrack(room.localParticipant);
        track?.restartTrack({ ...CAPTURE_DEFAULTS }).catch(() => {});
      }
      if (choiceGone(this.view.speakerId, outputs)) {
        this.choose('speakerId', '');
        room?.switchActiveDevice('audiooutput', 'default').catch(() => {});
      }
    } catch (e) {
      console.warn('devices', e);
    }
  }

  /** Chooses the microphone; an empty id (the default) takes effect at the next join. */
  setMic(id: string): Promise<void> {
    return this.chooseAndSwitch('micId', 'audioinput', id, 'switch mic');
  }

  setSpeaker(id: string): Promise<void> {
    return this.chooseAndSwitch('speakerId', 'audiooutput', id, 'switch speaker');
  }

  private async chooseAndSwitch(field: 'micId' | 'speakerId', kind: DeviceKind, id: string, tag: string): Promise<void> {
    this.choose(field, id);
    if (!this.room || !id) return;
    try {
      await this.room.switchActiveDevice(kind, id);
    } catch (e) {
      console.warn(tag, e);
    }
  }

  private choose(field: 'micId' | 'speakerId', id: string): void {
    writeItem(this.deps.storage, field === 'micId' ? MIC_ID_KEY : SPEAKER_ID_KEY, id);
    this.update({ [field]: id });
  }

  // The local media state.

  toggleMic(): Promise<void> {
    this.media.micOn = !this.media.micOn;
    this.sendState();
    this.renderMedia();
    return this.applyMicState();
  }

  /** Deafened hears nobody and sends nothing. */
  toggleDeafen(): Promise<void> {
    this.media.deafened = !this.media.deafened;
    this.sendState();
    for (const p of this.room?.remoteParticipants.values() ?? []) this.applyPeerVolume(p);
    this.renderMedia();
    return this.applyMicState();
  }

  setPttEnabled(on: boolean): Promise<void> {
    this.media.pttEnabled = on;
    this.media.held = false;
    this.renderMedia();
    this.syncPushToTalk();
    return this.applyMicState();
  }

  setPttKey(name: string): void {
    this.media.pttKey = name;
    this.renderMedia();
    this.syncPushToTalk();
  }

  setNoise(on: boolean): Promise<void> {
    this.media.noise = on;
    this.renderMedia();
    return this.applyVoiceProcessing();
  }

  /** The microphone is open when on, not deafened, and not waiting for the push-to-talk key. */
  private applyMicState(): Promise<void> {
    const step = this.micQueue.then(() => this.micStep());
    this.micQueue = step;
    return step;
  }

  private async micStep(): Promise<void> {
    const room = this.room;
    if (!room || room.state !== ConnectionState.Connected) return;
    const { micOn, deafened, pttEnabled, held } = this.media;
    try {
      const published = await syncMicrophone(room.localParticipant, micOn && !deafened && (!pttEnabled || held), this.view.micId, this.audioBitrate);
      if (published) await this.applyVoiceProcessing();
    } catch (e) {
      // The room stays connected; the next change tries again.
      console.error('mic', e);
      this.deps.report('warn', `mic failed: ${failureMessage(e)}`);
      this.update({ error: 'errMic' });
    }
    this.rebuildPeers();
  }

  /** Without the processor the microphone stays published, unprocessed. */
  private async applyVoiceProcessing(): Promise<void> {
    const track = this.room && microphoneTrack(this.room.localParticipant);
    if (!track) return;
    try {
      await applyVoice(track, this.media.noise, this.deps.voice);
    } catch (e) {
      console.warn('voice processor', e);
      this.deps.report('warn', `voice processor failed: ${failureMessage(e)}`);
    }
  }

  /** Holds the push-to-talk binding of the key while connected with push-to-talk on. */
  private syncPushToTalk(): void {
    const wanted = this.view.status === 'connected' && this.media.pttEnabled;
    if (this.ptt && (!wanted || this.ptt.key !== this.media.pttKey)) {
      this.ptt.release();
      this.ptt = null;
    }
    if (!wanted || this.ptt) return;
    const key = this.media.pttKey;
    let released = false;
    let binding: PushToTalkBinding | null = null;
    this.ptt = {
      key,
      release: () => {
        released = true;
        binding?.release();
        if (this.media.held) this.keyHeld(false);
      },
    };
    this.deps.voice.bindPushToTalk(key, (pressed) => {
      if (!released) this.keyHeld(pressed);
    }).then(
      (b) => {
        // A binding that arrives after its release was asked for goes at once.
        if (released) b.release();
        else binding = b;
      },
      (e: unknown) => console.error('ptt bind', e),
    );
  }

  private keyHeld(pressed: boolean): void {
    this.media.held = pressed;
    if (this.media.micOn && !this.media.deafened) this.deps.sounds.beep(pressed ? 'on' : 'off');
    this.renderMedia();
    void this.applyMicState();
  }

  // Peers.

  /** Plays a remote participant at its recorded volume, else the one stored for its client id; silent while deafened. */
  private applyPeerVolume(p: RemoteParticipant): void {
    const volume = this.volumes.get(p.identity) ?? storedVolume(this.deps.storage, parseParticipantMetadata(p.metadata).cid);
    this.volumes.set(p.identity, volume);
    this.playAt(p, volume);
  }

  private playAt(p: RemoteParticipant, volume: number): void {
    try {
      p.setVolume(this.media.deafened ? 0 : Math.min(1, volume));
    } catch (e) {
      console.warn('setVolume', e);
    }
  }

  /** 0 silences a participant for oneself, 1 undoes it; remembered for its client id. */
  setPeerVolume(identity: string, volume: number): void {
    const p = this.room?.remoteParticipants.get(identity);
    if (!p) return;
    const value = clampVolume(volume);
    this.volumes.set(identity, value);
    const { cid } = parseParticipantMetadata(p.metadata);
    if (cid !== null) storeVolume(this.deps.storage, cid, value);
    this.playAt(p, value);
    this.rebuildPeers();
  }

  private rebuildPeers(): void {
    const room = this.room;
    if (!room) {
      if (this.view.peers.length || this.view.shares.length) this.update({ peers: [], shares: [] });
      return;
    }
    const local = room.localParticipant;
    const remotes = [...room.remoteParticipants.values()];
    const { media, localLevel, volumes, stats, broadcasts } = this;
    const peers = buildPeerRows(local, remotes, { media, localLevel, volumes, stats, broadcasts }, this.view.peers);
    const shares = buildShareTiles(local, remotes, this.view.shares);
    if (peers !== this.view.peers || shares !== this.view.shares) this.update({ peers, shares });
  }

  // While connected: the level meter, the statistics and push-to-talk.

  private statusChanged(): void {
    this.stopLoops?.();
    this.stopLoops = null;
    if (this.view.status === 'connected') this.startLoops();
    this.syncPushToTalk();
  }

  private startLoops(): void {
    const meter = new LevelMeter(this.deps.openAnalyser);
    let stopped = false;
    const tick = () => {
      if (!stopped) this.meterTick(meter);
    };
    const pass = () => void this.statsPass(() => stopped);
    const timers = [this.deps.setInterval(tick, LEVEL_METER_MS), this.deps.setInterval(pass, STATS_MS)];
    pass();
    this.stopLoops = () => {
      stopped = true;
      for (const t of timers) this.deps.clearInterval(t);
      meter.close();
      this.localLevel = 0;
    };
  }

  private meterTick(meter: LevelMeter): void {
    const track = this.room && microphoneTrack(this.room.localParticipant)?.mediaStreamTrack;
    try {
      this.localLevel = meter.read(track ?? undefined);
    } catch {
      // An audio context the webview refuses: no level this tick.
      this.localLevel = 0;
    }
    const step = levelStep(this.localLevel);
    if (step === this.levelStep) return;
    this.levelStep = step;
    this.rebuildPeers();
  }

  /** Passes may overlap; each replaces the statistics when it ends, unless it was stopped meanwhile. */
  private async statsPass(stopped: () => boolean): Promise<void> {
    const room = this.room;
    if (!room) return;
    const { baselines, broadcasts } = this;
    const stats = await measureRoom(room.localParticipant, [...room.remoteParticipants.values()], {
      baselines,
      broadcasts,
      ping: () => this.deps.api.ping(),
    });
    if (stopped() || room !== this.room) return;
    this.stats = stats;
    this.rebuildPeers();
    const key = statsKey(stats.get(room.localParticipant.identity));
    if (key === this.lastStatsKey) return;
    this.lastStatsKey = key;
    this.sendState();
  }

  /** The own state for everyone in the room, in clear; a failure is ignored. */
  private sendState(): void {
    const room = this.room;
    if (!room || room.state !== ConnectionState.Connected) return;
    const payload = encodeState(this.media, this.stats.get(room.localParticipant.identity));
    room.localParticipant.publishData(payload, { reliable: true, topic: STATE_TOPIC }).catch(() => {});
  }

  private stateReceived(identity: string, payload: Uint8Array): void {
    const state = decodeState(payload);
    if (!state) return;
    this.broadcasts.set(identity, state);
    this.rebuildPeers();
  }

  // Chat, files and effects.

  /** Rejects when publishing fails. */
  readonly sendChat = (text: string): Promise<void> => this.chat.sendChat(text);
  readonly sendFile = (file: OutgoingFile) => this.chat.sendFile(file);
  readonly loadFile = (id: string): Promise<void> => this.chat.loadFile(id);
  readonly playEffect = (clipId: string): Promise<void> => this.chat.playEffect(clipId);

  // Administration: each answers null or an error code and never raises.

  readonly rename = (title: string) => this.admin.rename(title);
  readonly kick = (identity: string) => this.admin.kick(identity);
  readonly moderate = (identity: string, what: ModerationAction) => this.admin.moderate(identity, what);
  readonly setAdmin = (cid: string, admin: boolean) => this.admin.setAdmin(cid, admin);
  readonly setPersistent = (on: boolean) => this.admin.setPersistent(on);
  readonly setMotd = (text: string) => this.admin.setMotd(text);
  readonly ban = (identity: string) => this.admin.ban(identity);
  readonly unban = (entry: string) => this.admin.unban(entry);
  readonly loadAdminInfo = () => this.admin.loadAdminInfo();
  readonly uploadSfx = (file: Pick<Blob, 'arrayBuffer'>, label: string) => this.admin.uploadSfx(file, label);
  readonly deleteSfx = (clipId: string) => this.admin.deleteSfx(clipId);

  // Screen share.

  /** Cancelling the picker is no failure. */
  async toggleShare(): Promise<void> {
    const room = this.room;
    if (!room) return;
    try {
      await toggleScreenShare(room.localParticipant, this.share);
    } catch (e) {
      if (!shareRefused(e)) {
        console.warn('screen share', e);
        this.deps.report('warn', `screen share failed: ${failureMessage(e)}`);
        this.update({ error: 'errShare' });
      }
    }
    this.rebuildPeers();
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
