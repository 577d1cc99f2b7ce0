import { ConnectionState, type RoomOptions } from 'livekit-client';
import { vi } from 'vitest';
import type { TokenReply } from '../api/roomApi';
import type { LiveRoom, RoomControllerDeps } from './roomController';

type Handler = (...args: never[]) => void;

/** A scripted stand-in for a LiveKit room: tests decide how connect ends and emit its events. */
export class FakeRoom {
  state = ConnectionState.Disconnected;
  readonly name = '';
  readonly handlers = new Map<string, Handler[]>();
  readonly published: Array<{ topic: string | undefined; json: unknown }> = [];
  disconnects = 0;
  /** What connect does; by default it succeeds. */
  connectResult: () => Promise<void> = async () => {};
  readonly localParticipant = {
    identity: 'me',
    name: 'Me',
    metadata: '',
    publishData: async (payload: Uint8Array, options: { topic?: string }) => {
      this.log.push(`publish ${options.topic}`);
      this.published.push({ topic: options.topic, json: JSON.parse(new TextDecoder().decode(payload)) });
    },
  };

  constructor(
    readonly options: Partial<RoomOptions>,
    private readonly log: string[],
  ) {}

  on(event: string, handler: Handler): this {
    this.handlers.set(event, [...(this.handlers.get(event) ?? []), handler]);
    return this;
  }

  emit(event: string, ...args: unknown[]): void {
    for (const h of this.handlers.get(event) ?? []) (h as (...a: unknown[]) => void)(...args);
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
    microphone: vi.fn(async (_room: LiveRoom, open: boolean, maxBitrate: number | undefined) => {
      log.push(`mic ${open} ${maxBitrate}`);
    }),
    loadChatHistory: vi.fn(async (request: { room: string; token: string }) => {
      log.push(`history ${request.room} ${request.token}`);
    }),
    sounds: { setRoomClips: vi.fn(), playJoinLeave: vi.fn() },
    report: vi.fn(),
    window: {
      ...win,
      addEventListener: (type: string, fn: () => void) => void listeners.set(type, fn),
      removeEventListener: (type: string) => void listeners.delete(type),
    },
    document,
    now: () => Date.now(),
    setTimeout: (run: () => void, ms: number) => setTimeout(run, ms),
  } satisfies RoomControllerDeps;
  const lastRoom = () => {
    const room = rooms.at(-1);
    if (!room) throw new Error('no room was made');
    return room;
  };
  return { deps, log, reply, rooms, workers, lastRoom, win, fire: (type: string) => listeners.get(type)?.() };
}
