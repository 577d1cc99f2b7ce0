import { ConnectionState, RoomEvent, Track, type RoomOptions } from 'livekit-client';
import { afterEach, beforeEach, expect, vi } from 'vitest';
import type { SfxClip, TokenReply } from '../api/roomApi';
import type { VoiceProcessor } from '../voice/voiceProcessor';
import type { RoomHostDeps } from './roomHost';
import { RoomController, type DeviceKind, type JoinOptions, type LiveRoom, type RoomControllerDeps } from './roomController';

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
  /** Sealed payloads are no JSON; `json` is then undefined. */
  readonly published: Array<{ topic: string | undefined; json: unknown }> = [];
  /** The bytes of each publish, in the same order. */
  readonly payloads: Uint8Array[] = [];
  /** How publishing data ends, once the payload is recorded; by default it succeeds. */
  publishResult: () => Promise<void> = async () => {};
  readonly sentFiles: Array<{ file: File; options: { topic?: string; mimeType?: string } }> = [];
  /** What sending a file does, given the progress callback; by default it reports half, then all. */
  sendFileResult: (onProgress: (p: number) => void) => Promise<void> = async (onProgress) => {
    onProgress(0.5);
    onProgress(1);
  };

  async publishData(payload: Uint8Array, options: { topic?: string }) {
    this.log.push(`publish ${options.topic}`);
    this.published.push({ topic: options.topic, json: parseJson(payload) });
    this.payloads.push(payload);
    await this.publishResult();
  }

  async sendFile(file: File, options: { topic?: string; mimeType?: string; onProgress?: (p: number) => void }) {
    this.log.push(`send file ${options.topic}`);
    await this.sendFileResult((p) => options.onProgress?.(p));
    this.sentFiles.push({ file, options });
    return { id: `stream-${file.name}` };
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

function parseJson(payload: Uint8Array): unknown {
  try {
    return JSON.parse(new TextDecoder().decode(payload));
  } catch {
    return undefined;
  }
}

type StreamHandler = (reader: { info: { id: string; size?: number }; [Symbol.asyncIterator](): AsyncIterator<Uint8Array> }, sender: { identity: string }) => void;

/** A scripted stand-in for a LiveKit room: tests decide how connect ends and emit its events. */
export class FakeRoom {
  state = ConnectionState.Disconnected;
  readonly name = '';
  readonly handlers = new Map<string, Handler[]>();
  readonly streamHandlers = new Map<string, StreamHandler>();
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

  get payloads() {
    return this.localParticipant.payloads;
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

  registerByteStreamHandler(topic: string, handler: StreamHandler): void {
    this.streamHandlers.set(topic, handler);
  }

  /** A byte stream arrives; `read` counts the chunks the handler took. */
  /** A byte stream of `chunks`; with `stall` the sender then sends nothing more and never ends it. */
  stream(topic: string, identity: string, info: { id: string; size?: number }, chunks: readonly Uint8Array[], { stall = false } = {}) {
    const read = { chunks: 0, letGo: false };
    this.streamHandlers.get(topic)?.({
      info,
      [Symbol.asyncIterator]: (): AsyncIterator<Uint8Array> => ({
        next: async () => {
          if (read.chunks < chunks.length) return { done: false, value: chunks[read.chunks++]! };
          return stall ? new Promise<never>(() => {}) : { done: true, value: undefined };
        },
        return: async () => {
          read.letGo = true;
          return { done: true, value: undefined };
        },
      }),
    }, { identity });
    return read;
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
  const signal = { byte: 128, opened: 0, closed: 0, reads: 0 };
  const deviceList = { inputs: [] as MediaDeviceInfo[], outputs: [] as MediaDeviceInfo[] };
  const deviceEvents = new Set<() => void>();
  /** What the token request answers, unless a test mocks it otherwise. */
  const reply = { value: goodReply() };
  /** The clips the sounds know, by id. */
  const clips = new Map<string, { id: string; label: string; file: string }>();
  let urlCount = 0;
  const served = async () => ({});
  const deps = {
    api: {
      createRoom: vi.fn(async (title: string, proof: string, _signal?: AbortSignal) => {
        log.push(`create ${title} ${proof}`);
        return { code: 'NEWRMX' };
      }),
      token: vi.fn(async (room: string, proof: string, name: string, title?: string, _signal?: AbortSignal): Promise<Partial<TokenReply>> => {
        log.push(`token ${room} ${proof} ${name} ${title}`);
        return reply.value;
      }),
      ping: vi.fn(async () => 42),
      chatHistory: vi.fn(async (room: string, token: string): Promise<{ messages: never[] }> => {
        log.push(`history ${room} ${token}`);
        return { messages: [] };
      }),
      chatStore: vi.fn(served),
      chatUpload: vi.fn(async (..._args: [string, string, string, string, string, Uint8Array]) => {}),
      chatDownload: vi.fn(async (..._args: [string, string, string]) => new Uint8Array() as Uint8Array<ArrayBuffer>),
      roomSfx: vi.fn(async (_room: string): Promise<{ sfx: Array<{ id: string; label: string; url: string }> }> => ({ sfx: [] })),
      rename: vi.fn(served),
      kick: vi.fn(served),
      moderate: vi.fn(served),
      setAdmin: vi.fn(served),
      persist: vi.fn(async (..._args: unknown[]): Promise<Record<string, unknown>> => ({})),
      setMotd: vi.fn(async (..._args: unknown[]): Promise<{ motd?: string }> => ({})),
      ban: vi.fn(async (..._args: unknown[]): Promise<{ banned?: string[] }> => ({})),
      unban: vi.fn(async (..._args: unknown[]): Promise<{ banned?: string[] }> => ({})),
      roomAdminInfo: vi.fn(async (..._args: unknown[]): Promise<{ banned?: string[]; motd?: string }> => ({})),
      uploadSfx: vi.fn(async (..._args: unknown[]): Promise<{ sfx?: SfxClip[] }> => ({})),
      deleteSfx: vi.fn(async (..._args: unknown[]): Promise<{ sfx?: SfxClip[] }> => ({})),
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
        addEventListener: (_type: 'devicechange', fn: () => void) => void deviceEvents.add(fn),
        removeEventListener: (_type: 'devicechange', fn: () => void) => void deviceEvents.delete(fn),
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
        read: (into: Uint8Array) => {
          signal.reads++;
          into.fill(signal.byte);
        },
        close: () => void signal.closed++,
      };
    },
    storage,
    urls: {
      create: vi.fn((_bytes: Uint8Array, mime: string) => `blob:${mime}#${++urlCount}`),
      revoke: vi.fn((_url: string) => {}),
    },
    sounds: {
      setRoomClips: vi.fn(),
      playJoinLeave: vi.fn(),
      beep: vi.fn(),
      findClip: vi.fn((id: string) => clips.get(id) ?? null),
      playClip: vi.fn((_id: string) => {}),
    },
    report: vi.fn(),
    window: {
      ...win,
      addEventListener: (type: string, fn: () => void) => void listeners.set(type, fn),
      removeEventListener: (type: string) => void listeners.delete(type),
    },
    document,
    now: () => Date.now(),
    nextFrame: (run: () => void) => run(),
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
    deps, log, reply, clips, rooms, workers, lastRoom, win, stored, bindings, signal, deviceList,
    fire: (type: string) => listeners.get(type)?.(),
    /** Undefined when nobody listens. */
    deviceChange: () => (deviceEvents.size ? deviceEvents.forEach((fn) => fn()) : undefined),
  };
}

/**
 * For a file of controller tests: the named console methods silenced in each test, and after each
 * the real timers, the real functions and an empty page again.
 */
export function controllerTestHooks(...silenced: Array<'error' | 'warn'>): void {
  beforeEach(() => {
    for (const method of silenced) vi.spyOn(console, method).mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
    document.body.replaceChildren();
  });
}

/** A started controller on fakes, with `stored` in its storage before it reads it. */
export function startedController(options: { e2ee?: boolean; stored?: Record<string, string> } = {}) {
  const fakes = fakeDeps({ e2ee: options.e2ee });
  for (const [k, v] of Object.entries(options.stored ?? {})) fakes.stored.set(k, v);
  const controller = new RoomController({ pttKey: 'F8', noise: true }, fakes.deps);
  const stop = controller.start();
  return { ...fakes, controller, stop, view: () => controller.getSnapshot() };
}

const byCode: JoinOptions = { invite: 'ABCDEF-GHJKLMNP', title: 'Den', name: 'Ada', micOn: true, noise: true };

/** A started controller with the helpers of the media tests: a join that must work, the microphone, the last state sent, a row. */
export function mediaFixture(stored: Record<string, string> = {}) {
  const s = startedController({ stored });
  const { controller, view } = s;
  /** Joins; `prepare` scripts the new room before it connects. */
  const join = async (options: Partial<JoinOptions> = {}, prepare?: (room: FakeRoom) => void) => {
    const create = s.deps.createRoom;
    s.deps.createRoom = (o) => {
      const room = create(o) as unknown as FakeRoom;
      prepare?.(room);
      return room as never;
    };
    expect(await controller.join({ ...byCode, ...options })).not.toBeNull();
    return s.lastRoom();
  };
  const mic = () => s.lastRoom().localParticipant.getTrackPublication(Track.Source.Microphone);
  const lastState = () => s.lastRoom().published.filter((p) => p.topic === 'tw.state').at(-1)?.json;
  const row = (identity: string) => view().peers.find((p) => p.identity === identity);
  return { ...s, join, mic, lastState, row };
}

/** The page's room over the controller on fakes: its code "loads" at once, and only when asked. */
export function hostDeps(deps: RoomControllerDeps, load: RoomHostDeps['load'] = async () => (start) => new RoomController(start, deps)): RoomHostDeps {
  return { storage: deps.storage, devices: deps.devices, report: deps.report, load, whenIdle: () => () => {} };
}

/** A promise the test settles by hand. */
export const deferred = () => {
  let resolve!: () => void;
  const promise = new Promise<void>((ok) => (resolve = ok));
  return { promise, resolve };
};
