import { describe, expect, it } from 'vitest';
import { GateCore, type GateReport } from './gateCore';

const RATE = 48_000;
const THRESHOLD = 10 ** (-48 / 20);
const dbfs = (db: number) => 10 ** (db / 20);

/** Drives a gate with unit signal on input 0, so each output sample equals the current gain. */
function rig(opts: { enabled?: boolean } = {}) {
  const gate = new GateCore(RATE);
  gate.control({ threshold: THRESHOLD, enabled: opts.enabled ?? true });
  const signal = new Float32Array(128).fill(1);
  const out = [new Float32Array(128), new Float32Array(128)];
  const reports: GateReport[] = [];
  /** Runs n blocks with the side chain at a constant level; returns the gain after each. */
  const run = (n: number, side: number): number[] => {
    const chain = new Float32Array(128).fill(side);
    const gains: number[] = [];
    for (let i = 0; i < n; i++) {
      const r = gate.process([[signal], [chain]], out);
      if (r) reports.push(r);
      gains.push(out[0]![0]!);
    }
    return gains;
  };
  const close = () => run(244 + 94 + 5, 0);
  return { gate, run, close, reports, out };
}

describe('noise gate', () => {
  it('opens at the threshold within two blocks and stays open for the 650 ms hold', () => {
    const { run, close } = rig();
    close();
    expect(run(1, dbfs(-50))).toEqual([0]);
    const rising = run(2, dbfs(-47));
    expect(rising[0]).toBeCloseTo(0.5333, 3);
    expect(rising[1]).toBe(1);
    const held = run(244, 0);
    expect(held.every((g) => g === 1)).toBe(true);
  });

  it('falls over 250 ms after the hold', () => {
    const { run } = rig();
    run(5, dbfs(-20));
    // The envelope decays below the threshold a few blocks after the input stops; then the hold runs.
    const gains = run(244 + 200, 0);
    const firstFall = gains.findIndex((g) => g < 1);
    expect(firstFall).toBeGreaterThanOrEqual(244);
    const fallBlocks = gains.slice(firstFall).findIndex((g) => g === 0) + 1;
    expect(fallBlocks).toBe(94);
    expect(1 - gains[firstFall]!).toBeCloseTo(1 / 93.75, 6);
  });

  it('keeps an open gate open down to 6 dB below the threshold, but does not open there', () => {
    const { run, close } = rig();
    run(5, dbfs(-40));
    const tail = run(1000, dbfs(-52));
    expect(tail.every((g) => g === 1)).toBe(true);
    close();
    expect(run(50, dbfs(-52)).every((g) => g === 0)).toBe(true);
  });

  it('passes everything when disabled and still reports the level every 19 blocks', () => {
    const { run, reports } = rig({ enabled: false });
    expect(run(19 * 3, dbfs(-80)).every((g) => g === 1)).toBe(true);
    expect(reports).toHaveLength(3);
    expect(reports[2]!.open).toBe(true);
    expect(reports[2]!.level).toBeCloseTo(dbfs(-80), 8);
  });

  it('measures the side chain, and input 0 only when there is no side chain', () => {
    const { gate, run, close, out } = rig();
    // The gated signal is at full scale throughout; only the silent side chain closes the gate.
    expect(close().at(-1)).toBe(0);
    const loud = new Float32Array(128).fill(1);
    gate.process([[loud], []], out);
    gate.process([[loud], []], out);
    expect(out[0]![0]).toBe(1);
    expect(run(1, 0)[0]).toBe(1);
  });

  it('copies a mono signal to both outputs and leaves the output alone without input', () => {
    const gate = new GateCore(RATE);
    const out = [new Float32Array(128).fill(9), new Float32Array(128).fill(9)];
    expect(gate.process([[]], out)).toBeNull();
    expect(gate.process([], out)).toBeNull();
    expect(out[0]![0]).toBe(9);
    const mono = new Float32Array(128).map((_, i) => i / 128);
    gate.process([[mono]], out);
    expect(Array.from(out[1]!)).toEqual(Array.from(mono));
  });

  it('ignores control fields of the wrong type', () => {
    const { gate, run } = rig();
    gate.control({ threshold: 'loud', enabled: 1, stop: 'yes' });
    gate.control(null);
    gate.control({ threshold: Number.NaN });
    run(5, dbfs(-20));
    expect(run(244 + 200, 0).at(-1)).toBe(0);
    expect(gate.stopped).toBe(false);
  });

  it('is stopped by a stop message alone, and stays stopped', () => {
    const { gate } = rig();
    for (const message of [{ threshold: 0.5 }, { enabled: false }, { stop: false }]) {
      gate.control(message);
      expect(gate.stopped).toBe(false);
    }
    gate.control({ stop: true });
    gate.control({ stop: false, enabled: true });
    expect(gate.stopped).toBe(true);
  });
});
