import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { keepAsFile } from './assetRules.ts';
import { contentPolicy, withPolicyMeta } from './contentPolicy.ts';

// The service endpoint is compiled in; the default build talks to the local devserver.
const apiOrigin = process.env.PARLUNE_API_ORIGIN ?? 'http://127.0.0.1:8787';
// Invite links lead to the maker's web site.
const siteOrigin = process.env.PARLUNE_SITE_ORIGIN ?? 'https://parlune.app';
// A further service origin the policy admits, as the native build's PARLUNE_SECOND_API_ORIGIN.
const secondApiOrigin = process.env.PARLUNE_SECOND_API_ORIGIN ?? '';

const interfaceFiles = ['src/**/*.test.tsx', 'src/ui/**/*.test.ts'];
const logicFiles = ['src/**/*.test.ts', 'worklets/**/*.test.ts'];
const mocking = ['src/ui/feedback/BugReportDialog.test.tsx', 'src/ui/settings/NoiseGateRow.test.tsx', 'src/ui/app/AppShell.test.tsx'];

export default defineConfig({
  base: '/',
  plugins: [
    react(),
    {
      // The built page carries the window's content policy, so a browser runs it under the same rules.
      name: 'content-policy',
      apply: 'build',
      transformIndexHtml: { order: 'post', handler: (html) => withPolicyMeta(html, contentPolicy([apiOrigin, secondApiOrigin])) },
    },
  ],
  define: {
    __API_ORIGIN__: JSON.stringify(apiOrigin),
    __SITE_ORIGIN__: JSON.stringify(siteOrigin),
  },
  build: {
    // Qt 6.4's WebEngine is Chromium 102; the bundle has to run there.
    target: 'chrome102',
    outDir: 'dist',
    assetsDir: 'assets',
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    cssCodeSplit: false,
    assetsInlineLimit: keepAsFile,
    // The room chunk (LiveKit and the room controller) is about 580 kB; warn when a script grows past it.
    chunkSizeWarningLimit: 640,
  },
  // Audio worklets load as module scripts; LiveKit's encryption worker runs as a module worker.
  worker: { format: 'es' },
  test: {
    // A busy machine is slow, not broken: deadlines only decide how long a real failure takes to show.
    testTimeout: 60_000,
    hookTimeout: 60_000,
    setupFiles: ['src/testPatience.ts', 'src/testNoNetwork.ts'],
    // Vitest keeps a core for itself; on two cores its one worker ran every file while the other
    // core waited. Two workers there took two thirds of the time.
    maxWorkers: Math.max(2, availableParallelism() - 1),
    // A DOM costs seconds per file: the interface's tests get one, the logic runs in plain Node
    // (a logic test that needs a DOM says so with a `@vitest-environment happy-dom` comment).
    // Loading the modules again for every file cost four fifths of the run, so files share them;
    // a file that replaces a module with `vi.mock` needs its own and is listed in `mocking`.
    projects: [
      { extends: true, test: { name: 'interface', environment: 'happy-dom', isolate: false, include: interfaceFiles, exclude: mocking } },
      { extends: true, test: { name: 'interface (mocked modules)', environment: 'happy-dom', include: mocking } },
      { extends: true, test: { name: 'logic', environment: 'node', isolate: false, include: logicFiles, exclude: ['src/ui/**', ...mocking] } },
    ],
  },
});
