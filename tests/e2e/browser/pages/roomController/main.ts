// The real room controller with the page's real dependencies, driven through window.room by
// the browser tests. Built by lib/rooms.ts with the devserver's origin compiled in.
import { fromBase64, toBase64 } from '../../../../../web/src/crypto/base64';
import { deriveChatKey } from '../../../../../web/src/crypto/chatKey';
import { sealJson } from '../../../../../web/src/crypto/seal';
import type { JoinOptions } from '../../../../../web/src/room/roomController';
import { remoteTileFrame } from '../../../rooms/page/videoFrame';
import { callOperation, pageClientId as cid, pageController, plainView } from '../roomPage';
import { createIntruder } from './intruder';

const played: string[] = [];
// The voice module's sounds are not under test here; the page records what it was asked to play.
const sounds = {
  setRoomClips: () => {},
  playJoinLeave: (kind: string) => void played.push(kind),
  beep: (kind: string) => void played.push(`beep ${kind}`),
  findClip: () => null,
  playClip: (id: string) => void played.push(`clip ${id}`),
};
const warnings: string[] = [];
const warn = console.warn.bind(console);
console.warn = (...args: unknown[]) => {
  warnings.push(args.map(String).join(' '));
  warn(...args);
};

// Every peer connection the page opens, so a test can see what leaves it when audio goes missing.
const connections: RTCPeerConnection[] = [];
window.RTCPeerConnection = class extends RTCPeerConnection {
  constructor(...args: ConstructorParameters<typeof RTCPeerConnection>) {
    super(...args);
    connections.push(this);
  }
};

/** What each open connection sends of audio: the source's level and the packets sent so far. */
async function audioSent() {
  const open = connections.filter((pc) => pc.connectionState !== 'closed');
  return Promise.all(open.map(async (pc) => {
    const sent: Record<string, unknown> = { state: pc.connectionState };
    (await pc.getStats()).forEach((r) => {
      if (r.kind !== 'audio') return;
      if (r.type === 'media-source') Object.assign(sent, { level: r.audioLevel, energy: r.totalAudioEnergy });
      if (r.type === 'outbound-rtp') Object.assign(sent, { packets: r.packetsSent, bytes: r.bytesSent });
    });
    return sent;
  }));
}

async function sha256(bytes: BufferSource): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return [...digest].map((b) => b.toString(16).padStart(2, '0')).join('');
}

/** A text file of `size` bytes whose every line carries `marker`. */
function markedBytes(size: number, marker: string): Uint8Array<ArrayBuffer> {
  const text = Array.from({ length: Math.ceil(size / (marker.length + 8)) }, (_, i) => `${marker}${String(i).padStart(7, '0')}\n`).join('');
  return new TextEncoder().encode(text).slice(0, size);
}

/** Controller operations the tests may call by name. */
const OPERATIONS = [
  'sendChat', 'loadFile', 'playEffect', 'rename', 'kick', 'moderate', 'setAdmin', 'setPersistent', 'setMotd', 'ban', 'unban',
  'loadAdminInfo', 'deleteSfx',
] as const;
type Operation = (typeof OPERATIONS)[number];

const controller = pageController(sounds);

const room = {
  cid,
  played,
  join: (options: JoinOptions) => controller.join(options),
  leave: () => controller.leave(),
  // Tracks and file bytes stay in the page; window.room.file reads the bytes.
  view: () => plainView(controller),
  toggleMic: () => controller.toggleMic(),
  toggleShare: () => controller.toggleShare(),
  /** Waits for a decoded frame of the first remote share tile; its size, or null on timeout. */
  shareFrame: (timeoutMs: number) => remoteTileFrame(() => controller.getSnapshot().shares, timeoutMs),
  warnings,
  /** Calls a controller operation; a rejection comes back as its message. */
  call: (op: Operation, ...args: unknown[]) => callOperation(controller, OPERATIONS, op, args),
  /** Sends a marked text file; its digest and the result. */
  async sendFile(size: number, name: string, marker: string) {
    const bytes = markedBytes(size, marker);
    const result = await controller.sendFile(new File([bytes], name, { type: 'text/plain' }));
    return { result, sha256: await sha256(bytes) };
  },
  /** A file line as plain data: its bytes' digest and whether its object URL serves the same bytes. */
  async file(id: string) {
    const file = controller.getSnapshot().messages.find((m) => m.id === id)?.file;
    if (!file) return null;
    const { bytes, url, ...fields } = file;
    const served = url ? new Uint8Array(await (await fetch(url)).arrayBuffer()) : null;
    return {
      ...fields,
      sha256: bytes ? await sha256(bytes) : null,
      urlServesBytes: !!(bytes && served) && (await sha256(served!)) === (await sha256(bytes!)),
    };
  },
  uploadSfx: (base64: string, label: string) => controller.uploadSfx(new Blob([fromBase64(base64)]), label),
  /** Each value sealed with the chat key of `secret`, in base64, as a stored history entry holds it. */
  async seal(secret: string, values: unknown[]): Promise<string[]> {
    const key = await deriveChatKey(secret);
    return Promise.all(values.map(async (v) => toBase64(await sealJson(key, v))));
  },
  /** A plain LiveKit participant that sends what a broken or foreign client would. */
  intruder: createIntruder(),
  audioSent,
  /** Remote audio elements the controller attached, and whether each is playing. */
  audio: () => remoteAudio().map((a) => !a.paused),
  /** The loudest decoded sample of each remote audio stream over `ms`: silence when its frames do not decrypt. */
  async loudness(ms: number) {
    const context = new AudioContext();
    await context.resume();
    const analysers = remoteAudio().map((a) => {
      const analyser = context.createAnalyser();
      context.createMediaStreamSource(a.srcObject as MediaStream).connect(analyser);
      return analyser;
    });
    const peaks = analysers.map(() => 0);
    const samples = new Float32Array(2048);
    for (const end = performance.now() + ms; performance.now() < end; await new Promise((r) => setTimeout(r, 20))) {
      analysers.forEach((analyser, i) => {
        analyser.getFloatTimeDomainData(samples);
        for (const v of samples) peaks[i] = Math.max(peaks[i]!, Math.abs(v));
      });
    }
    await context.close();
    return peaks;
  },
};

function remoteAudio(): HTMLAudioElement[] {
  return [...(document.getElementById('tw-audio')?.querySelectorAll('audio') ?? [])];
}

declare global {
  interface Window {
    room: typeof room;
  }
}
window.room = room;
