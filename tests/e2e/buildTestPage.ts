// Builds a test page for the native build, which embeds it in a test variant of the program:
//   node --import tsx tests/e2e/buildTestPage.ts <page folder> <out folder> <service origin> [<import>=<test module>…]
import { buildTestPage } from './lib/testPage.ts';

const [root, outDir, apiOrigin, ...aliases] = process.argv.slice(2);
const alias = Object.fromEntries(aliases.map((a) => [a.slice(0, a.indexOf('=')), a.slice(a.indexOf('=') + 1)]));
if (!root || !outDir || !apiOrigin || aliases.some((a) => a.indexOf('=') < 1)) {
  console.error('usage: buildTestPage.ts <page folder> <out folder> <service origin> [<import>=<test module>…]');
  process.exit(2);
}
await buildTestPage(root, outDir, apiOrigin, alias);
