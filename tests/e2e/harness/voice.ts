// Test page: drives the app's own voice modules in the real engine for the browser tests and the
// benchmark. Not part of the product build.
import { onGateLevel, setGateDb } from '../../../web/src/voice/noiseGate';
import { buildVoiceGraph } from '../../../web/src/voice/voiceGraph';
import { createVoiceProcessor, setNoiseSuppression, sharedAudioContext, type VoiceProcessor } from '../../../web/src/voice/voiceProcessor';
import { speechLike, steadyNoise } from './speechLike';

const RATE = 48_000;
/** The generated input: a steady rumble 8 dB above the gate's default threshold. */
const NOISE_DB = -40;

export interface Sample {
  /** performance.now() when measured. */
  t: number;
  inDb: number;
  outDb: number;
  /** The gate's last report, null before the first. */
  open: boolean | null;
  level: number | null;
}

function rmsDb(analyser: AnalyserNode, buf: Float32Array<ArrayBuffer>): number {
  analyser.getFloatTimeDomainData(buf);
  let sum = 0;
  for (const v of buf) sum += v * v;
  return 10 * Math.log10(sum / buf.length || 1e-30);
}

interface Input {
  track: MediaStreamTrack;
  close: () => Promise<void>;
}

/** The fake microphone without the webview's own processing, or a generated steady rumble. */
async function openInput(kind: 'mic' | 'noise'): Promise<Input> {
  if (kind === 'mic') {
    const stream = await navigator.mediaDevices.getUserMedia({
      audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false },
    });
    const track = stream.getAudioTracks()[0]!;
    return { track, close: async () => track.stop() };
  }
  const ctx = new AudioContext({ sampleRate: RATE });
  const buffer = ctx.createBuffer(1, RATE * 2, RATE);
  buffer.copyToChannel(steadyNoise(RATE, 2, NOISE_DB), 0);
  const src = ctx.createBufferSource();
  src.buffer = buffer;
  src.loop = true;
  const dest = ctx.createMediaStreamDestination();
  src.connect(dest);
  src.start();
  return { track: dest.stream.getAudioTracks()[0]!, close: () => ctx.close() };
}

let processor: VoiceProcessor | null = null;
let input: Input | null = null;
let meter: AudioContext | null = null;
let timer = 0;
let samples: Sample[] = [];
let gate: { level: number; open: boolean } | null = null;
onGateLevel((level, open) => (gate = { level, open }));

const harness = {
  async start(opts: { gateDb: number; noise: boolean; input: 'mic' | 'noise' }) {
    setGateDb(opts.gateDb);
    setNoiseSuppression(opts.noise);
    gate = null;
    input = await openInput(opts.input);
    const track = input.track;
    processor = createVoiceProcessor();
    await processor.init({ kind: 'audio' as never, track, audioContext: sharedAudioContext() });
    const out = processor.processedTrack!;
    meter = new AudioContext({ sampleRate: RATE });
    const analyse = (t: MediaStreamTrack) => {
      const a = meter!.createAnalyser();
      a.fftSize = 1024;
      meter!.createMediaStreamSource(new MediaStream([t])).connect(a);
      return a;
    };
    const inA = analyse(track);
    const outA = analyse(out);
    const buf = new Float32Array(1024);
    samples = [];
    timer = window.setInterval(() => {
      samples.push({ t: performance.now(), inDb: rmsDb(inA, buf), outDb: rmsDb(outA, buf), open: gate?.open ?? null, level: gate?.level ?? null });
    }, 20);
    return { trackId: out.id, contextRate: sharedAudioContext().sampleRate };
  },
  setNoise: (on: boolean) => setNoiseSuppression(on),
  trackId: () => processor?.processedTrack?.id ?? null,
  take(): Sample[] {
    const taken = samples;
    samples = [];
    return taken;
  },
  async stop() {
    clearInterval(timer);
    await processor?.destroy();
    await meter?.close();
    await input?.close();
    processor = null;
    input = null;
  },

  /**
   * Milliseconds to render the programme offline through the voice chain and through a plain gain
   * (median of three each, interleaved), and the chain's output level to show it really ran.
   */
  async bench(seconds: number): Promise<{ chainMs: number; passMs: number; chainOutDb: number }> {
    const programme = speechLike(RATE, seconds);
    const render = async (chain: boolean) => {
      const ctx = new OfflineAudioContext(2, programme.length, RATE);
      const buffer = ctx.createBuffer(1, programme.length, RATE);
      buffer.copyToChannel(programme, 0);
      const src = ctx.createBufferSource();
      src.buffer = buffer;
      if (chain) (await buildVoiceGraph(ctx, src, true)).gate.connect(ctx.destination);
      else src.connect(ctx.createGain()).connect(ctx.destination);
      src.start();
      const began = performance.now();
      const rendered = await ctx.startRendering();
      const ms = performance.now() - began;
      let sum = 0;
      for (const v of rendered.getChannelData(0)) sum += v * v;
      return { ms, outDb: 10 * Math.log10(sum / rendered.length || 1e-30) };
    };
    setGateDb(-48);
    await render(true); // warm-up: loads the worklets and the WebAssembly build
    const chain: Array<{ ms: number; outDb: number }> = [];
    const pass: number[] = [];
    for (let i = 0; i < 3; i++) {
      chain.push(await render(true));
      pass.push((await render(false)).ms);
    }
    chain.sort((a, b) => a.ms - b.ms);
    return { chainMs: chain[1]!.ms, passMs: pass.sort((a, b) => a - b)[1]!, chainOutDb: chain[1]!.outDb };
  },
};

export type VoiceHarness = typeof harness;
(window as unknown as { voiceHarness: VoiceHarness }).voiceHarness = harness;
