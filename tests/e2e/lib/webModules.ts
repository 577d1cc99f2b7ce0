import { resolve } from 'node:path';
import { build, type Rollup } from 'vite';
import { DEV_PORT, REPO } from './paths.ts';

/**
 * Bundles a browser-side test entry (which imports modules of the web interface) into one
 * script that sets `window.<globalName>` to its exports. Built in memory with the web build's
 * own compile-time values; never part of the product bundle.
 */
export async function bundleWebModules(entry: string, globalName: string): Promise<string> {
  const result = (await build({
    configFile: false,
    logLevel: 'silent',
    root: resolve(REPO, 'web'),
    define: {
      __API_ORIGIN__: JSON.stringify(`http://127.0.0.1:${DEV_PORT}`),
      __SITE_ORIGIN__: JSON.stringify('https://site.test'),
    },
    build: {
      write: false,
      minify: false,
      target: 'chrome102',
      // A library entry: keep its exports, which the page reads from the global.
      rollupOptions: { input: entry, preserveEntrySignatures: 'strict', output: { format: 'iife', name: globalName } },
    },
  })) as Rollup.RollupOutput | Rollup.RollupOutput[];
  const outputs = Array.isArray(result) ? result : [result];
  const chunk = outputs[0]?.output.find((o): o is Rollup.OutputChunk => o.type === 'chunk');
  if (!chunk) throw new Error(`bundling ${entry} gave no script`);
  return chunk.code;
}
