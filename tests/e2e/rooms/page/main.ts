// Drives the real livekit-client for the room-server browser tests (window.lk, through page.evaluate).
import {
  DisconnectReason,
  ExternalE2EEKeyProvider,
  Room,
  RoomEvent,
  Track,
  type RemoteTrack,
} from 'livekit-client';
import E2EEWorker from 'livekit-client/e2ee-worker?worker';
import { firstVideoFrame } from './videoFrame.ts';

export interface Received {
  topic: string | undefined;
  from: string | undefined;
  text: string;
}

const events: string[] = [];
const data: Received[] = [];
const files: Array<{ from: string; topic: string; size: number; sha256: string }> = [];
let room: Room | null = null;
let audioContext: AudioContext | null = null;

async function sha256(bytes: Uint8Array<ArrayBuffer>): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return [...digest].map((b) => b.toString(16).padStart(2, '0')).join('');
}

function concat(chunks: Uint8Array[]): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
  let at = 0;
  for (const c of chunks) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}

function remoteTrack(identity: string, source: Track.Source): RemoteTrack | undefined {
  const p = room?.remoteParticipants.get(identity);
  return p?.getTrackPublication(source)?.track as RemoteTrack | undefined;
}

function current(): Room {
  if (!room) throw new Error('not joined');
  return room;
}

const lk = {
  events,
  data,
  files,

  async join(url: string, token: string, e2eeKey?: string) {
    const keyProvider = e2eeKey ? new ExternalE2EEKeyProvider() : undefined;
    room = new Room(keyProvider ? { e2ee: { keyProvider, worker: new E2EEWorker() } } : {});
    const r = room;
    r.on(RoomEvent.ParticipantConnected, (p) => events.push(`joined ${p.identity}`))
      .on(RoomEvent.ParticipantDisconnected, (p) => events.push(`left ${p.identity}`))
      .on(RoomEvent.Reconnected, () => events.push('reconnected'))
      .on(RoomEvent.Disconnected, (reason) => events.push(`disconnected ${reason === undefined ? '' : DisconnectReason[reason]}`))
      .on(RoomEvent.TrackSubscribed, (t, _pub, p) => events.push(`subscribed ${p.identity} ${t.source}`))
      .on(RoomEvent.TrackUnpublished, (pub, p) => events.push(`unpublished ${p.identity} ${pub.source}`))
      .on(RoomEvent.LocalTrackUnpublished, (pub) => events.push(`local unpublished ${pub.source}`))
      .on(RoomEvent.ParticipantPermissionsChanged, (_prev, p) =>
        events.push(`permissions ${p.identity} publish=${p.permissions?.canPublish} data=${p.permissions?.canPublishData}`),
      )
      .on(RoomEvent.ParticipantMetadataChanged, (_prev, p) => events.push(`metadata ${p.identity} ${p.metadata}`))
      .on(RoomEvent.RoomMetadataChanged, (m) => events.push(`room metadata ${m}`))
      .on(RoomEvent.TrackMuted, (pub, p) => events.push(`muted ${p.identity} ${pub.source}`))
      .on(RoomEvent.ActiveSpeakersChanged, (s) => events.push(`speakers ${s.map((p) => p.identity).join(',')}`))
      .on(RoomEvent.EncryptionError, (e) => events.push(`encryption error ${e.message}`))
      .on(RoomEvent.DataReceived, (payload, p, _kind, topic) =>
        data.push({ topic, from: p?.identity, text: new TextDecoder().decode(payload) }),
      );
    r.registerByteStreamHandler('test.file', async (reader, { identity }) => {
      const bytes = concat(await reader.readAll());
      files.push({ from: identity, topic: reader.info.topic, size: bytes.length, sha256: await sha256(bytes) });
    });
    if (keyProvider && e2eeKey) {
      await keyProvider.setKey(e2eeKey);
      await r.setE2EEEnabled(true);
    }
    await r.connect(url, token);
    return { identity: r.localParticipant.identity, remotes: [...r.remoteParticipants.keys()] };
  },

  async refused(url: string, token: string) {
    const r = new Room();
    try {
      await r.connect(url, token);
      await r.disconnect();
      return 'connected';
    } catch (e) {
      const err = e as { name?: string; status?: number; message?: string };
      return `${err.name} status=${err.status}`;
    }
  },

  async mic(on: boolean) {
    await current().localParticipant.setMicrophoneEnabled(on);
  },

  async muteMic(muted: boolean) {
    const pub = current().localParticipant.getTrackPublication(Track.Source.Microphone);
    if (muted) await pub?.mute();
    else await pub?.unmute();
  },

  async shareScreen() {
    await current().localParticipant.setScreenShareEnabled(true, { audio: false }, { simulcast: false });
  },

  async send(text: string, topic: string, destinationIdentities?: string[]) {
    await current().localParticipant.publishData(new TextEncoder().encode(text), {
      reliable: true,
      topic,
      destinationIdentities,
    });
  },

  /** Sends `size` pseudo-random bytes as a file; returns their SHA-256. */
  async sendFile(size: number) {
    const bytes = new Uint8Array(size);
    for (let i = 0; i < size; i += 65536) crypto.getRandomValues(bytes.subarray(i, Math.min(size, i + 65536)));
    await current().localParticipant.sendFile(new File([bytes], 'blob.bin'), { topic: 'test.file', mimeType: 'application/octet-stream' });
    return sha256(bytes);
  },

  /** Loudest sample of a remote participant's microphone over `ms` milliseconds (0 = silence). */
  async audioPeak(identity: string, ms: number) {
    const track = remoteTrack(identity, Track.Source.Microphone);
    if (!track) return -1;
    audioContext ??= new AudioContext({ sampleRate: 48000 });
    await audioContext.resume();
    const stream = new MediaStream([track.mediaStreamTrack]);
    // Chromium only decodes remote WebRTC audio that plays somewhere.
    const sink = new Audio();
    sink.srcObject = stream;
    sink.muted = true;
    await sink.play().catch(() => undefined);
    const source = audioContext.createMediaStreamSource(stream);
    const analyser = audioContext.createAnalyser();
    analyser.fftSize = 2048;
    source.connect(analyser);
    const buf = new Float32Array(analyser.fftSize);
    let peak = 0;
    const end = performance.now() + ms;
    while (performance.now() < end) {
      await new Promise((r) => setTimeout(r, 40));
      analyser.getFloatTimeDomainData(buf);
      for (const v of buf) peak = Math.max(peak, Math.abs(v));
    }
    source.disconnect();
    sink.srcObject = null;
    return peak;
  },

  /** Milliseconds from starting to join until the first audible sample from `identity`. */
  async joinToFirstAudio(url: string, token: string, identity: string, timeoutMs: number) {
    const started = performance.now();
    await lk.join(url, token);
    while (performance.now() - started < timeoutMs) {
      if (remoteTrack(identity, Track.Source.Microphone) && (await lk.audioPeak(identity, 20)) > 0.01) {
        return performance.now() - started;
      }
      await new Promise((r) => setTimeout(r, 10));
    }
    return -1;
  },

  /** Waits for a decoded frame of a remote screen share; returns its size, or null on timeout. */
  async screenFrame(identity: string, timeoutMs: number) {
    const end = performance.now() + timeoutMs;
    let track: RemoteTrack | undefined;
    while (!(track = remoteTrack(identity, Track.Source.ScreenShare)) && performance.now() < end) {
      await new Promise((r) => setTimeout(r, 50));
    }
    return track ? firstVideoFrame(track, end) : null;
  },

  canPublish() {
    return current().localParticipant.permissions?.canPublish ?? null;
  },

  publishedSources() {
    return [...current().localParticipant.trackPublications.values()].map((p) => p.source);
  },

  remotes() {
    return [...current().remoteParticipants.keys()];
  },

  /** The reliable data channel's state and what it still holds to send. */
  reliableChannel() {
    const engine = current().engine as unknown as { dataChannelForKind(kind: number): RTCDataChannel | undefined };
    const dc = engine.dataChannelForKind(0);
    return dc ? { state: dc.readyState, buffered: dc.bufferedAmount } : null;
  },

  /** The participant sid the server gave this page. */
  sid() {
    return current().localParticipant.sid;
  },

  /** Drops the signal socket as a broken network does; the client then resumes its session. */
  async dropSignal() {
    await current().simulateScenario('signal-reconnect');
  },

  async leave() {
    await room?.disconnect();
  },
};

declare global {
  interface Window {
    lk: typeof lk;
  }
}
window.lk = lk;
