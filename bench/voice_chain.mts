// The voice chain's cost as a real-time factor: a minute of speech-like audio rendered offline in
// Chromium through RNNoise + gate, and the same audio through a plain gain, side by side.
import { launchBrowser } from '../tests/e2e/lib/browser.ts';
import { startHarness } from '../tests/e2e/lib/harness.ts';

const SECONDS = 60;

const harness = await startHarness();
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.goto(harness.url);
  type Result = { chainMs: number; passMs: number; chainOutDb: number };
  const { chainMs, passMs, chainOutDb } = await page.evaluate(
    (s) => (window as unknown as { voiceHarness: { bench(s: number): Promise<Result> } }).voiceHarness.bench(s),
    SECONDS,
  );
  // A silent output would mean RNNoise never ran, and the timing would say nothing.
  if (!(chainOutDb > -40)) throw new Error(`the chain's output is silent (${chainOutDb.toFixed(1)} dBFS)`);
  const rtf = (ms: number) => ms / (SECONDS * 1000);
  console.log(`voice chain (RNNoise + gate): ${chainMs.toFixed(0)} ms for ${SECONDS} s of audio, real-time factor ${rtf(chainMs).toFixed(4)} (output ${chainOutDb.toFixed(1)} dBFS)`);
  console.log(`pass-through (gain only):     ${passMs.toFixed(0)} ms for ${SECONDS} s of audio, real-time factor ${rtf(passMs).toFixed(4)}`);
  console.log(`chain / pass-through: ${(chainMs / passMs).toFixed(1)}x; per 10 ms of audio the chain takes ${((chainMs / (SECONDS * 100)) * 1000).toFixed(0)} µs`);
} finally {
  await browser.dispose();
  await harness.close();
}
