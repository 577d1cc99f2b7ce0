import { ConnectionState, RoomEvent, Track, type RoomOptions } from 'livekit-client';
import { vi } from 'vitest';
import type { TokenReply } from '../api/roomApi';
import type { VoiceProcessor } from '../voice/voiceProcessor';
import type { DeviceKind, LiveRoom, RoomControllerDeps } from './roomController';

type Handler = (...args: never[]) => void;

/** A media track as the controller sees it: its capture, its statistics and its processor. */
export class FakeTrack {
  readonly mediaStreamTrack: { id: string; readyState: string; constraints: MediaTrackConstraints } & Record<string, unknown>;
  processor: { name: string } | undefined;
  audioContext: unknown;
  /** What getRTCStatsReport answers; a function that throws makes the reading fail. */
  stats: () => Array<Record<string, unknown>> | undefined = () => undefined;

  constructor(
    readonly kind: Track.Kind,
    private readonly log: string[],
    id = `${kind}-track`,
  ) {
    const capture = {
      id,
      readyState: 'live',
      constraints: {} as MediaTrackConstraints,
      getConstraints: () => capture.constraints,
      applyConstraints: async (c: MediaTrackConstraints) => void (capture.constraints = c),
    };
    this.mediaStreamTrack = capture;
  }

  get mediaStream() {
    return { getAudioTracks: () => [this.mediaStreamTrack] };
  }

  async getRTCStatsReport() {
    const entries = this.stats();
    return entries && new Map(entries.map((e, i) => [`s${i}`, e]));
  }

  getProcessor() {
    return this.processor;
  }

  async setProcessor(processor: { name: string }) {
    this.log.push(`processor ${processor.name}`);
    this.processor = processor;
  }

  async setAudioContext(ctx: unknown) {
    this.audioContext = ctx;
  }

  async restartTrack(options: MediaTrackConstraints) {
    this.log.push(`restart ${JSON.stringify(options)}`);
  }
}

export class FakePublication {
  isMuted = false;

  constructor(
    readonly source: Track.Source,
    readonly track: FakeTrack,
    private readonly log: string[],
    readonly trackSid = `TR_${source}`,
  ) {}

  get audioTrack() {
    return this.track.kind === Track.Kind.Audio ? this.track : undefined;
  }

  async mute() {
    this.log.push(`mute ${this.source}`);
    this.isMuted = true;
  }

  async unmute() {
    this.log.push(`unmute ${this.source}`);
    this.isMuted = false;
  }
}

export class FakeParticipant {
  name = '';
  metadata = '';
  isSpeaking = false;
  connectionQuality: string = 'excellent';
  isEncrypted = false;
  permissions: { canPublish?: boolean; canPublishData?: boolean } | undefined;
  readonly publications = new Map<Track.Source, FakePublication>();
  /** The playback volume last set; a remote participant's. */
  volume: number | undefined;

  constructor(
    readonly identity: string,
    protected readonly log: string[],
    init: Partial<Pick<FakeParticipant, 'name' | 'metadata' | 'isSpeaking' | 'connectionQuality' | 'isEncrypted' | 'permissions'>> = {},
  ) {
    Object.assign(this, init);
  }

  getTrackPublication(source: Track.Source) {
    return this.publications.get(source);
  }

  get isScreenShareEnabled() {
    const share = this.publications.get(Track.Source.ScreenShare);
    return share !== undefined && !share.isMuted;
  }

  /** Gives the participant a published track of a source. */
  publish(source: Track.Source, kind = source === Track.Source.ScreenShare ? Track.Kind.Video : Track.Kind.Audio) {
    const publication = new FakePublication(source, new FakeTrack(kind, this.log, `${this.identity}-${source}`), this.log);
    this.publications.set(source, publication);
    return publication;
  }

  setVolume(volume: number) {
    this.volume = volume;
  }
}

export class FakeLocalParticipant extends FakeParticipant {
  /** What publishing the microphone and sharing the screen do before they succeed; by default nothing. */
  micResult: () => Promise<void> = async () => {};
  shareResult: () => Promise<void> = async () => {};
  readonly published: Array<{ topic: string | undefined; json: unknown }> = [];

  async publishData(payload: Uint8Array, options: { topic?: string }) {
    this.log.push(`publish ${options.topic}`);
    this.published.push({ topic: options.topic, json: JSON.parse(new TextDecoder().decode(payload)) });
  }

  async setMicrophoneEnabled(on: boolean, capture?: { deviceId?: string }, publish?: { audioPreset?: { maxBitrate: number } }) {
    this.log.push(`mic ${on} ${capture?.deviceId ?? 'default'} ${publish?.audioPreset?.maxBitrate}`);
    await this.micResult();
    this.publish(Track.Source.Microphone);
  }

  async setScreenShareEnabled(on: boolean, capture?: unknown, publish?: unknown) {
    this.log.push(`share ${on}`);
    this.shareOptions = { capture, publish };
    await this.shareResult();
    if (on) this.publish(Track.Source.ScreenShare);
    else this.publications.delete(Track.Source.ScreenShare);
  }

  shareOptions: { capture: unknown; publish: unknown } | undefined;
}

/** A scripted stand-in for a LiveKit room: tests decide how connect ends and emit its events. */
export class FakeRoom {
  state = ConnectionState.Disconnected;
  readonly name = '';
  readonly handlers = new Map<string, Handler[]>();
  readonly remoteParticipants = new Map<string, FakeParticipant>();
  readonly localParticipant: FakeLocalParticipant;
  disconnects = 0;
  /** What connect does; by default it succeeds. */
  connectResult: () => Promise<void> = async () => {};
  /** What switching a device does; by default it succeeds. */
  switchResult: () => Promise<boolean> = async () => true;

  constructor(
    readonly options: Partial<RoomOptions>,
    private readonly log: string[],
  ) {
    this.localParticipant = new FakeLocalParticipant('me', log, { name: 'Me' });
  }

  get published() {
    return this.localParticipant.published;
  }

  on(event: string, handler: Handler): this {
    this.handlers.set(event, [...(this.handlers.get(event) ?? []), handler]);
    return this;
  }

  emit(event: string, ...args: unknown[]): void {
    for (const h of this.handlers.get(event) ?? []) (h as (...a: unknown[]) => void)(...args);
  }

  /** A remote participant arrives, as the room reports it. */
  arrive(identity: string, init: ConstructorParameters<typeof FakeParticipant>[2] = {}): FakeParticipant {
    const p = new FakeParticipant(identity, this.log, init);
    this.remoteParticipants.set(identity, p);
    this.emit(RoomEvent.ParticipantConnected, p);
    return p;
  }

  async connect(url: string, token: string): Promise<void> {
    this.log.push(`connect ${url} ${token}`);
    await this.connectResult();
    this.state = ConnectionState.Connected;
  }

  async disconnect(): Promise<void> {
    this.disconnects++;
    this.state = ConnectionState.Disconnected;
  }

  async startAudio(): Promise<void> {}

  async setE2EEEnabled(on: boolean): Promise<void> {
    this.log.push(`e2ee ${on}`);
  }

  async switchActiveDevice(kind: string, id: string): Promise<boolean> {
    this.log.push(`switch ${kind} ${id}`);
    return this.switchResult();
  }
}

/** A push-to-talk binding the test presses by hand. */
export interface FakeBinding {
  key: string;
  press(held: boolean): void;
  released: boolean;
}

export const goodReply = (change: Partial<TokenReply> = {}): Partial<TokenReply> => ({
  url: 'ws://rooms.test',
  token: 'tok-1',
  role: 'member',
  title: 'Den',
  persistent: false,
  persistentUntil: null,
  max: 6,
  motd: '',
  audio: { bitrate: 48_000 },
  sfx: [],
  ...change,
});

/** Controller dependencies made of fakes that log what they are asked, in order. */
export function fakeDeps(options: { e2ee?: boolean } = {}) {
  const log: string[] = [];
  const rooms: FakeRoom[] = [];
  const workers: Array<{ terminated: boolean }> = [];
  const listeners = new Map<string, () => void>();
  const win = { navigator: { onLine: true } };
  const stored = new Map<string, string>();
  const storage = {
    getItem: (k: string) => stored.get(k) ?? null,
    setItem: (k: string, v: string) => void stored.set(k, v),
    removeItem: (k: string) => void stored.delete(k),
  };
  const bindings: FakeBinding[] = [];
  /** The time-domain bytes the level meter's analyser reads; 128 is silence. */
  const signal = { byte: 128, opened: 0, closed: 0 };
  const deviceList = { inputs: [] as MediaDeviceInfo[], outputs: [] as MediaDeviceInfo[] };
  const deviceEvents = new Map<string, () => void>();
  /** What the token request answers, unless a test mocks it otherwise. */
  const reply = { value: goodReply() };
  const deps = {
    api: {
      createRoom: vi.fn(async (title: string, proof: string) => {
        log.push(`create ${title} ${proof}`);
        return { code: 'NEWRMX' };
      }),
      token: vi.fn(async (room: string, proof: string, name: string, title?: string): Promise<Partial<TokenReply>> => {
        log.push(`token ${room} ${proof} ${name} ${title}`);
        return reply.value;
      }),
      ping: vi.fn(async () => 42),
    },
    keys: {
      newSecret: () => 'SECRET23',
      roomProof: async (secret: string) => {
        log.push(`proof ${secret}`);
        return `proof-of-${secret}`;
      },
      deriveChatKey: async (secret: string) => {
        log.push(`chat key ${secret}`);
        return { secret } as unknown as CryptoKey;
      },
    },
    createRoom: (roomOptions: Partial<RoomOptions>) => {
      const room = new FakeRoom(roomOptions, log);
      rooms.push(room);
      return room as unknown as LiveRoom;
    },
    e2ee: {
      supported: () => options.e2ee ?? true,
      startWorker: () => {
        const worker = { terminated: false, terminate: () => void (worker.terminated = true) };
        workers.push(worker);
        return worker as unknown as Worker;
      },
      keyProvider: () => ({ setKey: async (key: string) => void log.push(`shared key ${key}`) }) as never,
    },
    devices: {
      list: vi.fn(async (kind: DeviceKind) => (kind === 'audioinput' ? deviceList.inputs : deviceList.outputs)),
      events: {
        addEventListener: (type: string, fn: () => void) => void deviceEvents.set(type, fn),
        removeEventListener: (type: string) => void deviceEvents.delete(type),
      },
    },
    voice: {
      setNoiseSuppression: vi.fn((on: boolean) => void log.push(`noise ${on}`)),
      sharedAudioContext: () => ({ shared: true }) as unknown as AudioContext,
      createVoiceProcessor: vi.fn(() => ({ name: 'tw-voice' }) as unknown as VoiceProcessor),
      bindPushToTalk: vi.fn(async (key: string, onHeld: (held: boolean) => void) => {
        const binding: FakeBinding = { key, press: onHeld, released: false };
        bindings.push(binding);
        return { release: () => void (binding.released = true) };
      }),
    },
    openAnalyser: () => {
      signal.opened++;
      return {
        read: (into: Uint8Array) => void into.fill(signal.byte),
        close: () => void signal.closed++,
      };
    },
    storage,
    loadChatHistory: vi.fn(async (request: { room: string; token: string }) => {
      log.push(`history ${request.room} ${request.token}`);
    }),
    sounds: { setRoomClips: vi.fn(), playJoinLeave: vi.fn(), beep: vi.fn() },
    report: vi.fn(),
    window: {
      ...win,
      addEventListener: (type: string, fn: () => void) => void listeners.set(type, fn),
      removeEventListener: (type: string) => void listeners.delete(type),
    },
    document,
    now: () => Date.now(),
    setTimeout: (run: () => void, ms: number) => setTimeout(run, ms),
    setInterval: (run: () => void, ms: number) => setInterval(run, ms),
    clearInterval: (handle: unknown) => clearInterval(handle as ReturnType<typeof setInterval>),
  } satisfies RoomControllerDeps;
  const lastRoom = () => {
    const room = rooms.at(-1);
    if (!room) throw new Error('no room was made');
    return room;
  };
  return {
    deps, log, reply, rooms, workers, lastRoom, win, stored, bindings, signal, deviceList,
    fire: (type: string) => listeners.get(type)?.(),
    deviceChange: () => deviceEvents.get('devicechange')?.(),
  };
}
