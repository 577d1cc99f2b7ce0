// The one wait of the end-to-end tests: a busy two-core machine is slow, not broken. A wait that
// passes returns as soon as its condition holds, so the long deadline costs a passing run
// nothing; it only decides how long a real failure takes to show.

/** How long any positive check may take to come true. */
export const PATIENCE_MS = 120_000;

type Falsy = false | null | undefined | 0 | '';

/**
 * Resolves with the first truthy value of `check`, polled every 100 ms; fails after `timeoutMs`
 * with `what` and the last value or error seen. A check that throws counts as not yet true.
 */
export async function until<T>(what: string, check: () => Promise<T | Falsy> | T | Falsy, timeoutMs = PATIENCE_MS): Promise<T> {
  const end = Date.now() + timeoutMs;
  let last: unknown;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
      last = value;
    } catch (e) {
      last = e;
    }
    if (Date.now() > end) throw new Error(`${what}: not within ${timeoutMs} ms (last seen: ${last instanceof Error ? last.message : JSON.stringify(last)})`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** As `until`, for a value that must pass `ok` (and may be falsy when it does); that value. */
export async function untilPasses<T>(what: string, read: () => Promise<T> | T, ok: (value: T) => boolean, timeoutMs = PATIENCE_MS): Promise<T> {
  // Boxed, since a value that passes may be falsy; one that does not is told in the failure.
  const passed = await until(what, async () => {
    const value = await read();
    if (!ok(value)) throw new Error(`still ${JSON.stringify(value)}`);
    return { value };
  }, timeoutMs);
  return passed.value;
}
