import type { BaseKeyProvider, RoomOptions } from 'livekit-client';
import type { ErrorReporter } from '../api/errorReporter';
import type { RoomApi, SfxClip } from '../api/roomApi';
import type { KeyValueStore } from '../api/storage';
import type { PushToTalkBinding } from '../voice/pushToTalk';
import type { DeviceKind } from './media/devices';
import type { TrackAnalyser } from './media/levelMeter';
import type { VoiceSeams } from './media/localMedia';
import type { AdminApi } from './connection/roomAdmin';
import type { ChatSounds, ObjectUrls } from './chat/roomChat';
import type { LiveRoom } from './roomTypes';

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

export type { DeviceKind } from './media/devices';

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
  /** Runs `run` once before the page's next frame is drawn (or soon, where no frames come). */
  nextFrame(run: () => void): void;
  setTimeout(run: () => void, ms: number): unknown;
  setInterval(run: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}
