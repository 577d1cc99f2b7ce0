/** Level report sent to the interface thread about 20 times a second. */
export interface GateReport {
  level: number;
  open: boolean;
}

export interface GateControl {
  threshold?: number;
  enabled?: boolean;
  /** The node was released: its processor ends, so the context it shares no longer runs it. */
  stop?: boolean;
}

const BLOCK = 128;

/**
 * The noise gate's per-block state machine, kept free of the worklet globals so it can run in
 * Node. One RMS value and one gain per 128-frame block; the gain is constant within a block.
 */
export class GateCore {
  private env = 0;
  private gain = 1;
  private hold = 0;
  private blocks = 0;
  private threshold = 0;
  private enabled = false;
  /** Set by a stop message; the worklet then tells the context it is done. */
  stopped = false;
  private readonly holdBlocks: number;
  private readonly riseStep: number;
  private readonly fallStep: number;
  private readonly reportEvery: number;

  constructor(sampleRate: number) {
    const blocksPerSecond = sampleRate / BLOCK;
    this.holdBlocks = Math.round(blocksPerSecond * 0.65);
    this.riseStep = 1 / (blocksPerSecond * 0.005);
    this.fallStep = 1 / (blocksPerSecond * 0.25);
    this.reportEvery = Math.round(blocksPerSecond / 20);
  }

  /** Applies the fields of a control message that are present and well-typed. */
  control(message: unknown): void {
    if (typeof message !== 'object' || message === null) return;
    const { threshold, enabled } = message as GateControl;
    if (typeof threshold === 'number' && Number.isFinite(threshold) && threshold >= 0) this.threshold = threshold;
    if (typeof enabled === 'boolean') this.enabled = enabled;
    if ((message as GateControl).stop === true) this.stopped = true;
  }

  /**
   * Gates input 0 into the output channels, measuring on input 1 (the side chain) when it has a
   * channel. Returns a report on the blocks where one is due, else null.
   */
  process(inputs: Float32Array[][], output: Float32Array[]): GateReport | null {
    const signal = inputs[0];
    const first = signal?.[0];
    if (!signal || !first) return null;
    const side = inputs[1]?.[0] ?? first;

    let sum = 0;
    for (let i = 0; i < side.length; i++) sum += side[i]! * side[i]!;
    const rms = side.length ? Math.sqrt(sum / side.length) : 0;
    this.env = rms > this.env ? rms : 0.92 * this.env + 0.08 * rms;

    // Hysteresis: once open, the gate closes only 6 dB below the opening threshold.
    const effective = this.gain > 0.5 ? this.threshold / 2 : this.threshold;
    let target: number;
    if (!this.enabled) target = 1;
    else if (this.env >= effective) {
      target = 1;
      this.hold = this.holdBlocks;
    } else if (this.hold > 0) {
      this.hold--;
      target = 1;
    } else target = 0;

    const limit = target > this.gain ? this.riseStep : this.fallStep;
    this.gain += Math.max(-limit, Math.min(limit, target - this.gain));

    for (let c = 0; c < output.length; c++) {
      const out = output[c]!;
      const src = signal[c] ?? first;
      for (let i = 0; i < out.length; i++) out[i] = (src[i] ?? 0) * this.gain;
    }

    if (++this.blocks < this.reportEvery) return null;
    this.blocks = 0;
    return { level: this.env, open: this.gain > 0.5 };
  }
}
