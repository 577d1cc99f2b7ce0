import type { BroadcastState, PeerStats } from './peerRows';

/** The own state for the other participants: push-to-talk and deafening do not count as a closed microphone. */
export function encodeState(media: { micOn: boolean; deafened: boolean }, own: PeerStats | undefined): Uint8Array<ArrayBuffer> {
  const state: BroadcastState = { micOff: !media.micOn, deafened: media.deafened };
  if (own?.rtt !== undefined) state.rtt = own.rtt;
  if (own?.jitterMs !== undefined) state.jit = own.jitterMs;
  if (own?.lossPct !== undefined) state.loss = own.lossPct;
  return new TextEncoder().encode(JSON.stringify(state));
}

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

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
  if (finite(rtt)) state.rtt = rtt;
  if (finite(jit)) state.jit = jit;
  if (finite(loss)) state.loss = loss;
  return state;
}
