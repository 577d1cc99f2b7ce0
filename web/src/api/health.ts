export type Health = { ok: true } | { ok: false; reason: string };

/** Asks the service whether it is up; never throws. */
export async function checkHealth(origin: string, fetchFn: typeof fetch = fetch): Promise<Health> {
  try {
    const res = await fetchFn(`${origin}/health`);
    if (!res.ok) return { ok: false, reason: `HTTP ${res.status}` };
    return { ok: true };
  } catch (e) {
    return { ok: false, reason: e instanceof Error ? e.message : String(e) };
  }
}
