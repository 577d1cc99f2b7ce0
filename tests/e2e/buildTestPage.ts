// Builds a test page for the native build, which embeds it in a test variant of the program:
//   node --import tsx tests/e2e/buildTestPage.ts <page folder> <out folder> <service origin>
import { buildTestPage } from './lib/testPage.ts';

const [root, outDir, apiOrigin, ...rest] = process.argv.slice(2);
if (!root || !outDir || !apiOrigin || rest.length > 0) {
  console.error('usage: buildTestPage.ts <page folder> <out folder> <service origin>');
  process.exit(2);
}
await buildTestPage(root, outDir, apiOrigin);
