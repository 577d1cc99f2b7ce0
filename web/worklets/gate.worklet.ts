import { GateCore } from './gateCore';

// Globals of the audio worklet scope, declared here only so the app's own code cannot see them.
declare const sampleRate: number;
declare abstract class AudioWorkletProcessor {
  readonly port: MessagePort;
  abstract process(inputs: Float32Array[][], outputs: Float32Array[][]): boolean;
}
declare function registerProcessor(name: string, ctor: new () => AudioWorkletProcessor): void;

/** The noise gate on the audio rendering thread; talks to the interface thread only through its port. */
class TwGate extends AudioWorkletProcessor {
  private readonly core = new GateCore(sampleRate);

  constructor() {
    super();
    this.port.onmessage = (e: MessageEvent) => this.core.control(e.data);
  }

  /** Runs until stopped: a released gate must not go on in the context the next one shares. */
  process(inputs: Float32Array[][], outputs: Float32Array[][]): boolean {
    if (this.core.stopped) return false;
    const report = this.core.process(inputs, outputs[0] ?? []);
    if (report) this.port.postMessage(report);
    return true;
  }
}

registerProcessor('tw-gate', TwGate);
