import { resolve } from 'node:path';
import type { Page } from 'playwright-core';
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

const bundles = new Map<string, Promise<string>>();

/**
 * Opens the interface's own page (or reloads it, when the page shows it already) and adds the
 * bundled entry as a script of its origin, so the modules run with the interface's storage.
 * `alone` opens the interface's icon instead: a document of the same origin and storage that runs
 * no script of its own, so the interface neither loads nor runs beside the modules.
 */
export async function openWithWebModules(page: Page, web: string, entry: string, globalName: string, { alone = false } = {}): Promise<void> {
  const key = `${entry}#${globalName}`;
  if (!bundles.has(key)) bundles.set(key, bundleWebModules(entry, globalName));
  const script = await bundles.get(key)!;
  const url = new URL(`/__e2e/${globalName}.js`, web).href;
  await page.route(url, (route) => route.fulfill({ contentType: 'text/javascript', body: script }));
  const at = alone ? new URL('/favicon.png', web).href : web;
  if (page.url() === at) await page.reload();
  else await page.goto(at);
  await page.addScriptTag({ url });
}
