// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { gateLinear, levelToDb, parseGateDb } from './gateLevels';

type NoiseGate = typeof import('./noiseGate');

/** The module reads the stored threshold once, at load; each test loads it afresh. */
async function loadGate(stored?: string): Promise<NoiseGate> {
  vi.resetModules();
  localStorage.clear();
  if (stored !== undefined) localStorage.setItem('tw.gateDb', stored);
  return import('./noiseGate');
}

/** Stands in for the worklet node the real engine makes; records what the gate is told. */
class FakeGateNode {
  static made: FakeGateNode[] = [];
  readonly posted: unknown[] = [];
  readonly port = {
    onmessage: null as ((e: { data: unknown }) => void) | null,
    postMessage: (m: unknown) => this.posted.push(m),
  };
  disconnected = false;
  constructor(
    readonly ctx: unknown,
    readonly processor: string,
    readonly options: AudioWorkletNodeOptions,
  ) {
    FakeGateNode.made.push(this);
  }
  disconnect() {
    this.disconnected = true;
  }
  report(data: unknown) {
    this.port.onmessage?.({ data });
  }
}

const brokenStorage = {
  getItem: () => {
    throw new Error('denied');
  },
  setItem: () => {
    throw new Error('full');
  },
};

const fakeContext = () => ({ audioWorklet: { addModule: vi.fn(async () => undefined) } }) as unknown as BaseAudioContext;
const asFake = (node: AudioWorkletNode) => node as unknown as FakeGateNode;

beforeEach(() => {
  FakeGateNode.made = [];
  vi.stubGlobal('AudioWorkletNode', FakeGateNode);
});
afterEach(() => vi.unstubAllGlobals());

describe('gate levels', () => {
  it.each([
    [-48, 0.003981],
    [-100, 0],
    [-120, 0],
    [0, 1],
  ])('gateLinear(%s) = %s', (db, linear) => expect(gateLinear(db)).toBeCloseTo(linear, 6));

  it.each([
    [0, -100],
    [-1, -100],
    [1e-9, -100],
    [0.003981, -48],
    [1, 0],
  ])('levelToDb(%s) = %s', (level, db) => expect(levelToDb(level)).toBeCloseTo(db, 2));

  it.each([
    [null, -48],
    ['abc', -48],
    ['', -48],
    ['  ', -48],
    ['Infinity', -48],
    ['-100', -100],
    ['-55.5', -55.5],
  ])('stored %j reads as %s dB', (text, db) => expect(parseGateDb(text)).toBe(db));
});

describe('gate threshold store', () => {
  it('starts from the stored value, or -48 when the storage cannot be read', async () => {
    expect((await loadGate('-55.5')).getGateDb()).toBe(-55.5);
    expect((await loadGate()).getGateDb()).toBe(-48);
    vi.resetModules();
    vi.stubGlobal('localStorage', brokenStorage);
    expect((await import('./noiseGate')).getGateDb()).toBe(-48);
  });

  it('stores every change and tells each live gate, never a released one', async () => {
    const gate = await loadGate();
    const a = asFake(await gate.createGateNode(fakeContext()));
    const b = await gate.createGateNode(fakeContext());
    gate.releaseGateNode(b);
    gate.setGateDb(-120);
    gate.setGateDb(-48);
    expect(a.posted).toEqual([
      { threshold: expect.closeTo(0.003981, 6), enabled: true },
      { threshold: 0, enabled: false },
      { threshold: expect.closeTo(0.003981, 6), enabled: true },
    ]);
    // Its first threshold, then the stop that ends its processor; no threshold after that.
    expect(asFake(b).posted).toEqual([{ threshold: expect.closeTo(0.003981, 6), enabled: true }, { stop: true }]);
    expect(asFake(b).disconnected).toBe(true);
    expect(localStorage.getItem('tw.gateDb')).toBe('-48');
    expect(gate.getGateDb()).toBe(-48);
  });

  it('keeps the threshold in memory when storing fails, and refuses a non-number', async () => {
    const gate = await loadGate('-60');
    const node = asFake(await gate.createGateNode(fakeContext()));
    vi.stubGlobal('localStorage', brokenStorage);
    gate.setGateDb(-30);
    gate.setGateDb(Number.NaN);
    vi.unstubAllGlobals();
    expect(gate.getGateDb()).toBe(-30);
    expect(node.posted.at(-1)).toEqual({ threshold: expect.closeTo(10 ** (-30 / 20), 6), enabled: true });
    expect(localStorage.getItem('tw.gateDb')).toBe('-60');
  });
});

describe('gate node', () => {
  it('loads the worklet and makes a two-input gate that starts with the current threshold', async () => {
    const gate = await loadGate('-100');
    const ctx = fakeContext();
    const node = asFake(await gate.createGateNode(ctx));
    expect(ctx.audioWorklet.addModule).toHaveBeenCalledWith(expect.stringContaining('gate.worklet'));
    expect(node.processor).toBe('tw-gate');
    expect(node.options).toEqual({ numberOfInputs: 2, numberOfOutputs: 1, outputChannelCount: [2] });
    expect(node.posted).toEqual([{ threshold: 0, enabled: false }]);
  });

  it('passes every report to every listener in order until each unsubscribes', async () => {
    const gate = await loadGate();
    const a = asFake(await gate.createGateNode(fakeContext()));
    const b = asFake(await gate.createGateNode(fakeContext()));
    const heard: string[] = [];
    const stopFirst = gate.onGateLevel((level, open) => heard.push(`1:${level}:${open}`));
    gate.onGateLevel((level) => heard.push(`2:${level}`));
    a.report({ level: 0.5, open: true });
    b.report({ level: 0.25, open: false });
    b.report({ level: 'loud' });
    stopFirst();
    a.report({ level: 0.1, open: false });
    gate.releaseGateNode(a as unknown as AudioWorkletNode);
    a.report({ level: 0.2, open: false });
    expect(heard).toEqual(['1:0.5:true', '2:0.5', '1:0.25:false', '2:0.25', '2:0.1']);
  });
});
