import type { RnnoiseWorkletNode } from '@sapphi-red/web-noise-suppressor';
import { createGateNode, releaseGateNode } from './noiseGate';
import { loadRnnoiseBinary, loadRnnoisePackage, rnnoiseWorkletUrl } from './rnnoise';

/** The nodes between the microphone source and the graph's output (the gate). */
export interface VoiceGraph {
  rnnoise: RnnoiseWorkletNode;
  gate: AudioWorkletNode;
  wet: GainNode;
  dry: GainNode;
}

/** Sets the wet/dry pair at once: RNNoise stays in the graph either way, so switching is instant. */
export function applyNoiseSuppression(graph: Pick<VoiceGraph, 'wet' | 'dry'>, on: boolean): void {
  graph.wet.gain.value = on ? 1 : 0;
  graph.dry.gain.value = on ? 0 : 1;
}

/**
 * source → RNNoise → wet ┐
 * source → dry ──────────┴→ gate input 0;  source → gate input 1 (side chain).
 * The gate measures the raw microphone, so steady noise that RNNoise removes still opens it.
 * The context must run at 48 kHz: RNNoise works on 480-sample frames of 48 kHz audio.
 */
export async function buildVoiceGraph(ctx: BaseAudioContext, source: AudioNode, noiseOn: boolean): Promise<VoiceGraph> {
  const { RnnoiseWorkletNode } = await loadRnnoisePackage();
  await ctx.audioWorklet.addModule(rnnoiseWorkletUrl);
  const wasmBinary = await loadRnnoiseBinary();
  // The package types its node for a realtime context, but it works on any.
  const rnnoise = new RnnoiseWorkletNode(ctx as AudioContext, { wasmBinary, maxChannels: 2 });
  const gate = await createGateNode(ctx);
  const graph = { rnnoise, gate, wet: ctx.createGain(), dry: ctx.createGain() };
  applyNoiseSuppression(graph, noiseOn);
  source.connect(rnnoise).connect(graph.wet).connect(gate, 0, 0);
  source.connect(graph.dry).connect(gate, 0, 0);
  source.connect(gate, 0, 1);
  return graph;
}

/** Tears the graph down; never throws. */
export function releaseVoiceGraph(graph: VoiceGraph): void {
  try {
    graph.rnnoise.disconnect();
    graph.rnnoise.destroy();
    releaseGateNode(graph.gate);
  } catch {
    // The context is closed right after; nothing else to free.
  }
}
