import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { connectToApp } from '../lib/cdp.ts';
import { startDevserver, type Devserver } from '../lib/devserver.ts';
import { startShell } from '../lib/shell.ts';
import { startDisplay, type Display } from '../lib/x11.ts';

// The GL driver (Mesa's DRI driver, and the compiler it pulls in) mapped into the program.
const glDriverMapped = (pid: number) => /\/dri\/\S+_dri\.so|libLLVM/.test(readFileSync(`/proc/${pid}/maps`, 'utf8'));

describe('scene graph', () => {
  let display: Display;
  let dev: Devserver;
  before(async () => {
    display = await startDisplay();
    dev = await startDevserver();
  });
  after(async () => {
    await dev?.stop();
    await display?.stop();
  });

  it('draws without GL unless PARLUNE_GPU=1 asks for it, and says nothing about the missing GL', async () => {
    for (const [env, gl] of [[{}, false], [{ PARLUNE_GPU: '1' }, true]] as const) {
      const shell = await startShell(display, [], env);
      try {
        const page = await connectToApp(shell.debugPort);
        // The page has painted: the window is up with whatever it draws with.
        assert.equal(await page.evaluate<boolean>(`new Promise((r) => requestAnimationFrame(() => r(true)))`), true);
        page.close();
        assert.equal(glDriverMapped(shell.child.pid!), gl, `${JSON.stringify(env)}: GL driver mapped`);
        assert.doesNotMatch(shell.output(), /OpenGL context/, JSON.stringify(env));
      } finally {
        await shell.stop();
      }
    }
  });
});
