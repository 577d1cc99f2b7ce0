import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    // These tests talk over real sockets; a busy machine is slow, not broken.
    testTimeout: 30_000,
    hookTimeout: 30_000,
    // Each file starts its own servers; loading the modules again per file only cost time.
    isolate: false,
    // Vitest keeps a core for itself: on two cores one worker ran every file while the other waited.
    maxWorkers: Math.max(2, availableParallelism() - 1),
  },
});
