/** The gate threshold below which, or at which, the gate is off. */
export const GATE_OFF_DB = -100;
export const DEFAULT_GATE_DB = -48;

/** Linear RMS amplitude of a threshold in dB; 0 when the gate is off. */
export function gateLinear(db: number): number {
  return db <= GATE_OFF_DB ? 0 : 10 ** (db / 20);
}

/** dBFS of a linear level, never below the off value. */
export function levelToDb(level: number): number {
  return level <= 0 ? GATE_OFF_DB : Math.max(GATE_OFF_DB, 20 * Math.log10(level));
}

/** The stored threshold text, or the default when it is absent or not a number. */
export function parseGateDb(text: string | null): number {
  // Number('') is 0, which would gate every sound; an empty text counts as absent.
  if (text === null || text.trim() === '') return DEFAULT_GATE_DB;
  const db = Number(text);
  return Number.isFinite(db) ? db : DEFAULT_GATE_DB;
}
