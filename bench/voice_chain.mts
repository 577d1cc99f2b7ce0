// The voice chain's cost as a real-time factor: a minute of speech-like audio rendered offline
// through RNNoise + gate, and the same audio through a plain gain, side by side; in Debian's
// Chromium and in the desktop window's own engine (a program variant embedding the same page).
import { resolve } from 'node:path';
import { loadavg } from 'node:os';
import { launchBrowser } from '../tests/e2e/lib/browser.ts';
import { connectToApp } from '../tests/e2e/lib/cdp.ts';
import { startHarness } from '../tests/e2e/lib/harness.ts';
import { REPO } from '../tests/e2e/lib/paths.ts';
import { startShell } from '../tests/e2e/lib/shell.ts';
import { startDisplay } from '../tests/e2e/lib/x11.ts';

const SECONDS = 60;
const VOICE_SHELL = resolve(REPO, 'build/tests/e2e/parlune_bench_voice');
type Result = { chainMs: number; passMs: number; chainOutDb: number };
const BENCH = `window.voiceHarness.bench(${SECONDS})`;

async function inChromium(): Promise<Result> {
  const harness = await startHarness();
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.goto(harness.url);
    return await page.evaluate(BENCH);
  } finally {
    await browser.dispose();
    await harness.close();
  }
}

async function inWindow(): Promise<Result> {
  const display = await startDisplay();
  const shell = await startShell(display, [], {}, VOICE_SHELL);
  try {
    const page = await connectToApp(shell.debugPort);
    try {
      return await page.evaluate<Result>(BENCH);
    } finally {
      page.close();
    }
  } finally {
    await shell.stop();
    await display.stop();
  }
}

console.log(`load average ${loadavg()[0]!.toFixed(1)} at the start`);
const rtf = (ms: number) => ms / (SECONDS * 1000);
const results: Array<[string, Result]> = [];
for (const [engine, run] of [['chromium', inChromium], ['window  ', inWindow]] as const) {
  const r = await run();
  // A silent output would mean RNNoise never ran, and the timing would say nothing.
  if (!(r.chainOutDb > -40)) throw new Error(`${engine}: the chain's output is silent (${r.chainOutDb.toFixed(1)} dBFS)`);
  results.push([engine, r]);
  console.log(`${engine}: voice chain ${r.chainMs.toFixed(0)} ms for ${SECONDS} s of audio, real-time factor ${rtf(r.chainMs).toFixed(4)} ` +
    `(${(rtf(r.chainMs) * 100).toFixed(1)} % of real time, output ${r.chainOutDb.toFixed(1)} dBFS); pass-through ${r.passMs.toFixed(0)} ms; ` +
    `chain / pass-through ${(r.chainMs / r.passMs).toFixed(1)}x`);
}
const [c, w] = results.map((r) => r[1]) as [Result, Result];
console.log(`voice chain, window / chromium: ${(w.chainMs / c.chainMs).toFixed(2)}`);
