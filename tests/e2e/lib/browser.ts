import { chmodSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium, type Browser, type BrowserContext } from 'playwright-core';
import { PATIENCE_MS } from './patience.ts';
import { browserLauncherScript } from './priority.ts';

const FLAGS = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--use-fake-ui-for-media-stream',
  // Ten frames a second from the fake screen: two 1080p shares at 30 would take every core of a
  // small machine in the encoders alone.
  '--use-fake-device-for-media-stream=fps=10',
  '--autoplay-policy=no-user-gesture-required',
];

/** A folder holding the launcher of Debian's Chromium, and the flags to start it with. */
function prepare(extraFlags: string[], omit: string[], yieldToOthers = true) {
  const folder = mkdtempSync(join(tmpdir(), 'parlune-chromium-'));
  const launcher = join(folder, 'chromium');
  writeFileSync(launcher, browserLauncherScript(process.env.CHROMIUM_PATH ?? '/usr/bin/chromium', yieldToOthers));
  chmodSync(launcher, 0o755);
  const flags = [...FLAGS.filter((f) => !omit.includes(f)), ...extraFlags];
  const args = process.getuid?.() === 0 ? [...flags, '--no-sandbox'] : flags;
  // Starting Chromium on a busy machine can take long; a real failure still shows.
  return { folder, options: { executablePath: launcher, headless: true, args, timeout: PATIENCE_MS } };
}

/**
 * Debian's Chromium in a fresh profile, with any further flags and without those of `omit`, in the
 * locale given (the system's otherwise); the caller closes it. Headless, yielding to other work,
 * unless `shown` puts it on a display: then it is a window there, at the priority the desktop
 * program runs at, to be measured beside it.
 */
export async function launchBrowser(
  extraFlags: string[] = [],
  omit: string[] = [],
  locale?: string,
  shown?: { env: NodeJS.ProcessEnv },
): Promise<BrowserContext & { dispose: () => Promise<void> }> {
  const { folder, options } = prepare(extraFlags, omit, !shown);
  const context = await chromium.launchPersistentContext(folder, {
    ...options,
    headless: !shown,
    ...(shown ? { env: { ...process.env, ...shown.env }, viewport: null } : {}),
    ...(locale ? { locale } : {}),
  });
  return Object.assign(context, {
    dispose: async () => {
      await context.close();
      rmSync(folder, { recursive: true, force: true });
    },
  });
}

/**
 * Debian's Chromium as one process whose contexts are people of their own (each its own storage
 * and locale): a context costs a fraction of a browser's start. The caller closes it.
 */
export async function launchSharedBrowser(): Promise<Browser & { dispose: () => Promise<void> }> {
  const { folder, options } = prepare([], []);
  const browser = await chromium.launch(options);
  return Object.assign(browser, {
    dispose: async () => {
      await browser.close();
      rmSync(folder, { recursive: true, force: true });
    },
  });
}
