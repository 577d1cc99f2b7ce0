// Test setup: waits that poll for a condition give a busy machine time. A passing wait returns as
// soon as its condition holds, so a long deadline costs nothing; a short one fails under load.
import { vi } from 'vitest';

const PATIENCE_MS = 30_000;

const waitFor = vi.waitFor;
vi.waitFor = ((callback, options) =>
  waitFor(callback, typeof options === 'number' ? options : { timeout: PATIENCE_MS, ...options })) as typeof vi.waitFor;
