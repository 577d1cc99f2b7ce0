import type { BroadcastState, PeerStats } from './peerRows';

/** The own state for the other participants: push-to-talk and deafening do not count as a closed microphone. */
export function encodeState(media: { micOn: boolean; deafened: boolean }, own: PeerStats | undefined): Uint8Array<ArrayBuffer> {
  const state: BroadcastState = { micOff: !media.micOn, deafened: media.deafened };
  if (own?.rtt !== undefined) state.rtt = own.rtt;
  if (own?.jitterMs !== undefined) state.jit = own.jitterMs;
  if (own?.lossPct !== undefined) state.loss = own.lossPct;
  return new TextEncoder().encode(JSON.stringify(state));
}

/** A figure a peer measured for itself, kept only within what such a figure can be. */
const within = (max: number) => (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v >= 0 && v <= max;
/** Round trip and jitter of up to a minute, in milliseconds. */
const isDelay = within(60_000);
/** Loss in per cent. */
const isLoss = within(100);

/** A participant's broadcast state; null when the payload is no JSON object. */
export function decodeState(payload: Uint8Array): BroadcastState | null {
  let value: unknown;
  try {
    value = JSON.parse(new TextDecoder().decode(payload));
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  const { micOff, deafened, rtt, jit, loss } = value as Record<string, unknown>;
  const state: BroadcastState = { micOff: micOff === true, deafened: deafened === true };
  if (isDelay(rtt)) state.rtt = rtt;
  if (isDelay(jit)) state.jit = jit;
  if (isLoss(loss)) state.loss = loss;
  return state;
}
