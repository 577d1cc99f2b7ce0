export const METER_BARS = 16;
/** The level above which the test counts the microphone as heard. */
export const HEARD_LEVEL = 0.18;

/** The level of one frame of 8-bit time-domain samples: 4 × the root mean square, at most 1. */
export function levelOf(samples: Uint8Array): number {
  if (samples.length === 0) return 0;
  let sum = 0;
  for (const b of samples) {
    const v = (b - 128) / 128;
    sum += v * v;
  }
  return Math.min(1, 4 * Math.sqrt(sum / samples.length));
}

/** Each bar's height in pixels and whether it is lit. */
export function meterBars(level: number): { on: boolean; height: number }[] {
  const lit = Math.round(level * METER_BARS);
  return Array.from({ length: METER_BARS }, (_, i) => (i < lit ? { on: true, height: 6 + (i % 4) * 4 } : { on: false, height: 6 }));
}
