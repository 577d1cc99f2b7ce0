import gateWorkletUrl from '../../worklets/gate.worklet.ts?worker&url';
import { GATE_OFF_DB, gateLinear, parseGateDb } from './gateLevels';

export { gateLinear, levelToDb } from './gateLevels';
import { NOISE_GATE_KEY } from '../api/storageKeys';

type LevelListener = (level: number, open: boolean) => void;

function readStored(): string | null {
  try {
    return localStorage.getItem(NOISE_GATE_KEY);
  } catch {
    return null;
  }
}

let gateDb = parseGateDb(readStored());
const liveNodes = new Set<AudioWorkletNode>();
const listeners = new Set<LevelListener>();

function controlMessage(db: number) {
  return { threshold: gateLinear(db), enabled: db > GATE_OFF_DB };
}

export function getGateDb(): number {
  return gateDb;
}

/** Sets the threshold for this run, stores it and passes it to every live gate. */
export function setGateDb(db: number): void {
  if (!Number.isFinite(db)) return;
  gateDb = db;
  try {
    localStorage.setItem(NOISE_GATE_KEY, String(db));
  } catch {
    // The in-memory threshold still applies.
  }
  const message = controlMessage(db);
  for (const node of liveNodes) node.port.postMessage(message);
}

/** Receives every level report of every live gate until the returned function is called. */
export function onGateLevel(listener: LevelListener): () => void {
  // A wrapper, so that subscribing the same function twice gives two independent subscriptions.
  const entry: LevelListener = (level, open) => listener(level, open);
  listeners.add(entry);
  return () => listeners.delete(entry);
}

function isReport(data: unknown): data is { level: number; open: boolean } {
  if (typeof data !== 'object' || data === null) return false;
  const { level, open } = data as Record<string, unknown>;
  return typeof level === 'number' && typeof open === 'boolean';
}

/** A gate on the context: input 0 is gated, input 1 is the side chain it measures. */
export async function createGateNode(ctx: BaseAudioContext): Promise<AudioWorkletNode> {
  await ctx.audioWorklet.addModule(gateWorkletUrl);
  const node = new AudioWorkletNode(ctx, 'tw-gate', { numberOfInputs: 2, numberOfOutputs: 1, outputChannelCount: [2] });
  node.port.postMessage(controlMessage(gateDb));
  node.port.onmessage = (e: MessageEvent) => {
    if (!isReport(e.data)) return;
    for (const listener of listeners) listener(e.data.level, e.data.open);
  };
  liveNodes.add(node);
  return node;
}

export function releaseGateNode(node: AudioWorkletNode): void {
  liveNodes.delete(node);
  try {
    node.port.onmessage = null;
    node.port.postMessage({ stop: true });
    node.disconnect();
  } catch {
    // Already torn down with its context.
  }
}
