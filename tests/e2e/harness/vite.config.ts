import { fileURLToPath } from 'node:url';
import { mergeConfig } from 'vite';
import product from '../../../web/vite.config.ts';

// The product's build settings (assets, targets, worklets) applied to the test page alone.
const here = fileURLToPath(new URL('.', import.meta.url));

export default mergeConfig(product, {
  root: here,
  build: {
    outDir: fileURLToPath(new URL('../../../build/harness', import.meta.url)),
    emptyOutDir: true,
    rollupOptions: { input: { voice: fileURLToPath(new URL('voice.html', import.meta.url)) } },
  },
  logLevel: 'warn',
});
