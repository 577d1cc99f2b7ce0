import type { AudioProcessorOptions, Track, TrackProcessor } from 'livekit-client';
import { applyNoiseSuppression, buildVoiceGraph, releaseVoiceGraph, type VoiceGraph } from './voiceGraph';

export { loadRnnoiseBinary } from './rnnoise';

export const VOICE_PROCESSOR_NAME = 'tw-voice';
const SAMPLE_RATE = 48_000;

export type VoiceProcessor = TrackProcessor<Track.Kind.Audio, AudioProcessorOptions>;

let shared: AudioContext | undefined;

/**
 * The run's 48 kHz context: the SDK wants it on a local audio track before it takes a processor,
 * the voice processor's graph and the own level meter run in it.
 */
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
  private source?: MediaStreamAudioSourceNode;
  private destination?: MediaStreamAudioDestinationNode;
  private graph?: VoiceGraph;

  async init({ track }: AudioProcessorOptions): Promise<void> {
    // The run's one 48 kHz context, whatever the SDK's context runs at: RNNoise needs that rate,
    // and a context of its own would keep one more audio output and render thread running.
    const ctx = sharedAudioContext();
    try {
      const source = ctx.createMediaStreamSource(new MediaStream([track]));
      this.source = source;
      const graph = await buildVoiceGraph(ctx, source, noiseOn);
      this.graph = graph;
      const destination = ctx.createMediaStreamDestination();
      this.destination = destination;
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

  /** Frees the graph's nodes; the shared context runs on for the next one. */
  async destroy(): Promise<void> {
    try {
      this.source?.disconnect();
      this.destination?.disconnect();
    } catch {
      // Ignored with the rest of the teardown.
    }
    if (this.graph) releaseVoiceGraph(this.graph);
    if (current === this.graph) current = null;
    this.processedTrack?.stop();
    this.processedTrack = undefined;
    this.source = undefined;
    this.destination = undefined;
    this.graph = undefined;
  }
}

export function createVoiceProcessor(): VoiceProcessor {
  return new TwVoiceProcessor();
}
