import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, it } from 'node:test';
import { useDesktop } from '../lib/desktopSuite.ts';

// The GL driver (Mesa's DRI driver, and the compiler it pulls in) mapped into the program.
const glDriverMapped = (pid: number) => /\/dri\/\S+_dri\.so|libLLVM/.test(readFileSync(`/proc/${pid}/maps`, 'utf8'));

describe('scene graph', () => {
  const desktop = useDesktop({ program: false });

  it('draws without GL unless PARLUNE_GPU=1 asks for it, and says nothing about the missing GL', async () => {
    for (const [env, gl] of [[{}, false], [{ PARLUNE_GPU: '1' }, true]] as const) {
      await desktop.start({ env: () => env, window: false });
      try {
        // The page has painted: the window is up with whatever it draws with.
        assert.equal(await desktop.page.evaluate<boolean>(`new Promise((r) => requestAnimationFrame(() => r(true)))`), true);
        assert.equal(glDriverMapped(desktop.shell.child.pid!), gl, `${JSON.stringify(env)}: GL driver mapped`);
        assert.doesNotMatch(desktop.shell.output(), /OpenGL context/, JSON.stringify(env));
      } finally {
        await desktop.stop();
      }
    }
  });
});
