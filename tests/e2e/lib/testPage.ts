import { resolve } from 'node:path';
import { build } from 'vite';
import { keepAsFile } from '../../../web/assetRules.ts';
import { REPO } from './paths.ts';

/**
 * Builds a test page (its e2ee worker included), with `apiOrigin` as the service origin; `alias`
 * puts a module of the test in place of an import of the interface, named as it is written.
 */
export async function buildTestPage(root: string, outDir: string, apiOrigin: string, alias: Record<string, string> = {}): Promise<void> {
  await build({
    root: resolve(REPO, root),
    configFile: false,
    logLevel: 'warn',
    resolve: { alias: Object.entries(alias).map(([find, to]) => ({ find, replacement: resolve(REPO, to) })) },
    define: { __API_ORIGIN__: JSON.stringify(apiOrigin), __SITE_ORIGIN__: JSON.stringify('https://site.test') },
    build: { outDir, emptyOutDir: true, target: 'chrome102', minify: false, assetsInlineLimit: keepAsFile },
    worker: { format: 'es' },
  });
}
