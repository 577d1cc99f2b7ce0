import type { AudioProcessorOptions, Track, TrackProcessor } from 'livekit-client';
import { applyNoiseSuppression, buildVoiceGraph, releaseVoiceGraph, type VoiceGraph } from './voiceGraph';

export { loadRnnoiseBinary } from './rnnoise';

export const VOICE_PROCESSOR_NAME = 'tw-voice';
const SAMPLE_RATE = 48_000;

export type VoiceProcessor = TrackProcessor<Track.Kind.Audio, AudioProcessorOptions>;

let shared: AudioContext | undefined;

/** The run's 48 kHz context that the SDK wants on a local audio track before it takes a processor. */
export function sharedAudioContext(): AudioContext {
  if (!shared || shared.state === 'closed') shared = new AudioContext({ sampleRate: SAMPLE_RATE });
  return shared;
}

let noiseOn = true;
/** The wet/dry pair of the processor initialised last. */
let current: VoiceGraph | null = null;

export function setNoiseSuppression(on: boolean): void {
  noiseOn = on;
  if (current) applyNoiseSuppression(current, on);
}

class TwVoiceProcessor implements VoiceProcessor {
  readonly name = VOICE_PROCESSOR_NAME;
  processedTrack?: MediaStreamTrack;
  private ctx?: AudioContext;
  private source?: MediaStreamAudioSourceNode;
  private graph?: VoiceGraph;

  async init({ track }: AudioProcessorOptions): Promise<void> {
    // A context of its own: the graph's rate must be 48 kHz whatever the SDK's context runs at.
    const ctx = new AudioContext({ sampleRate: SAMPLE_RATE });
    this.ctx = ctx;
    try {
      const source = ctx.createMediaStreamSource(new MediaStream([track]));
      this.source = source;
      const graph = await buildVoiceGraph(ctx, source, noiseOn);
      this.graph = graph;
      const destination = ctx.createMediaStreamDestination();
      graph.gate.connect(destination);
      current = graph;
      this.processedTrack = destination.stream.getAudioTracks()[0];
    } catch (e) {
      await this.destroy();
      throw e;
    }
    if (ctx.state === 'suspended') await ctx.resume().catch(() => undefined);
  }

  async restart(opts: AudioProcessorOptions): Promise<void> {
    await this.destroy();
    await this.init(opts);
  }

  async destroy(): Promise<void> {
    try {
      this.source?.disconnect();
    } catch {
      // Ignored with the rest of the teardown.
    }
    if (this.graph) releaseVoiceGraph(this.graph);
    if (current === this.graph) current = null;
    this.processedTrack?.stop();
    this.processedTrack = undefined;
    await this.ctx?.close().catch(() => undefined);
    this.ctx = undefined;
    this.source = undefined;
    this.graph = undefined;
  }
}

export function createVoiceProcessor(): VoiceProcessor {
  return new TwVoiceProcessor();
}
