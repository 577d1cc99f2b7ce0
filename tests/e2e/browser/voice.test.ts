import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { launchBrowser } from '../lib/browser.ts';
import { fakeMicrophone } from '../lib/fakeMicrophone.ts';
import { HARNESS_DIST, startHarness, type Harness } from '../lib/harness.ts';
import { until } from '../lib/patience.ts';

interface Sample {
  t: number;
  inDb: number;
  outDb: number;
  open: boolean | null;
  level: number | null;
}
type Start = { gateDb: number; noise: boolean; input: 'mic' | 'noise' };

const LOUD = -40;
const QUIET = -60;

/** Mean level in dB of a list of levels in dB (averaged as power). */
function meanDb(dbs: number[]): number {
  assert.ok(dbs.length > 0, 'no samples in this phase');
  return 10 * Math.log10(dbs.reduce((s, db) => s + 10 ** (db / 10), 0) / dbs.length);
}

/** For each sample, how long the condition has held before it and will hold after it (ms). */
function runs(samples: Sample[], holds: (s: Sample) => boolean) {
  const before: number[] = [];
  const after: number[] = [];
  let since = Infinity;
  for (const s of samples) {
    since = holds(s) ? Math.min(since, s.t) : Infinity;
    before.push(s.t - since);
  }
  let last = -Infinity;
  for (let i = samples.length - 1; i >= 0; i--) {
    last = holds(samples[i]!) ? Math.max(last, samples[i]!.t) : -Infinity;
    after[i] = last - samples[i]!.t;
  }
  return { before, after };
}

/**
 * Splits samples by how long the input has been loud or quiet: the gate's state follows the
 * input's history (650 ms hold, 250 ms fall), not the current sample alone. Samples close to the
 * next change are left out: the meters and the gate see the microphone with different latencies.
 */
function phases(samples: Sample[]) {
  const loudRun = runs(samples, (s) => s.inDb > LOUD);
  const quietRun = runs(samples, (s) => s.inDb < QUIET);
  const pick = (keep: (i: number) => boolean) => samples.filter((_, i) => keep(i));
  return {
    loud: pick((i) => loudRun.before[i]! >= 300 && loudRun.after[i]! >= 200),
    holding: pick((i) => quietRun.before[i]! >= 100 && quietRun.before[i]! <= 450),
    settled: pick((i) => quietRun.before[i]! >= 1200 && quietRun.after[i]! >= 200),
  };
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

const show = (samples: Sample[]) =>
  `${samples.length} samples, e.g. ${JSON.stringify(samples.slice(0, 3).map(({ inDb, outDb, open }) => ({ inDb, outDb, open })))}`;

/**
 * Takes the page's samples until `enough` holds for all of them: the programme's own course (its
 * loud and quiet stretches as the meters saw them) decides when a run has what it needs.
 */
async function collect(page: Page, what: string, enough: (samples: Sample[]) => boolean): Promise<Sample[]> {
  const taken: Sample[] = [];
  await until(what, async () => {
    taken.push(...(await page.evaluate(() => window.voiceHarness.take())));
    return enough(taken);
  });
  return taken;
}

/** The stretches of `samples` with no gap of more than 100 ms between them. */
const stretches = (samples: Sample[]) =>
  samples.reduce<Sample[][]>((all, s, i) => {
    if (i === 0 || s.t - samples[i - 1]!.t > 100) all.push([]);
    all[all.length - 1]!.push(s);
    return all;
  }, []);

/** A run from the gate's first report until `enough` holds for its samples. */
async function run(page: Page, opts: Start, what: string, enough: (samples: Sample[]) => boolean): Promise<Sample[]> {
  await page.evaluate((o) => window.voiceHarness.start(o), opts);
  await collect(page, 'the gate reports', (samples) => samples.some((s) => s.open !== null));
  const samples = await collect(page, what, enough);
  await page.evaluate(() => window.voiceHarness.stop());
  return samples;
}

declare global {
  interface Window {
    voiceHarness: {
      start(o: Start): Promise<{ trackId: string }>;
      take(): Sample[];
      stop(): Promise<void>;
      setNoise(on: boolean): void;
      trackId(): string | null;
    };
  }
}

describe('voice processor in Chromium with the fake microphone', () => {
  let harness: Harness;
  let browser: Awaited<ReturnType<typeof launchBrowser>>;
  let page: Page;
  let micDir: string;
  const requested: string[] = [];

  before(async () => {
    harness = await startHarness();
    micDir = mkdtempSync(join(tmpdir(), 'parlune-mic-'));
    browser = await launchBrowser([fakeMicrophone(micDir)]);
    page = await browser.newPage();
    page.on('request', (r) => requested.push(new URL(r.url()).pathname));
    await page.goto(harness.url);
  });
  after(async () => {
    await browser?.dispose();
    await harness?.close();
    if (micDir) rmSync(micDir, { recursive: true, force: true });
  });

  it('ships the gate worklet, the RNNoise worklet and both RNNoise builds as files of their own', () => {
    const files = readdirSync(join(HARNESS_DIST, 'assets'));
    for (const pattern of [/^gate\.worklet-.+\.js$/, /^workletProcessor-.+\.js$/, /^rnnoise-.+\.wasm$/, /^rnnoise_simd-.+\.wasm$/]) {
      assert.ok(files.some((f) => pattern.test(f)), `${pattern} in ${files.join(', ')}`);
    }
  });

  it('passes speech, holds through short pauses and closes the gate to silence in a quiet room', async () => {
    const cycles = (samples: Sample[]) => {
      const { loud, holding, settled } = phases(samples);
      return loud.length > 0 && holding.length > 0 && stretches(settled).length >= 2;
    };
    const { loud, holding, settled } = phases(await run(page, { gateDb: -48, noise: false, input: 'mic' }, 'speech and two quiet stretches', cycles));
    assert.ok(Math.abs(meanDb(loud.map((s) => s.outDb)) - meanDb(loud.map((s) => s.inDb))) < 3, 'speech passes unchanged');
    assert.ok(loud.every((s) => s.open === true), `gate closed during speech: ${show(loud.filter((s) => s.open !== true))}`);
    // Within the hold the gate stays open. Its own report, not the output meter: the processed
    // track reaches the meter through one more audio context, later by more than the hold's margin
    // on a busy machine, and would still show the speech.
    assert.ok(holding.length > 0 && holding.every((s) => s.open === true), `gate closed during the hold: ${show(holding.filter((s) => s.open !== true))}`);
    // Closed, the gain is 0: nothing of the -70 dBFS room is left.
    const quietIn = meanDb(settled.map((s) => s.inDb));
    assert.ok(quietIn < QUIET, `quiet room at ${quietIn} dB`);
    // The output's meter hears the gate through one more audio context than the input's, later on a
    // busy machine: in each quiet stretch the output must fall silent, and stay so from then on.
    const silent = (s: Sample) => s.outDb < quietIn - 60;
    for (const stretch of stretches(settled)) {
      const from = stretch.findIndex(silent);
      assert.ok(from >= 0, `the closed gate never silenced the room: ${show(stretch)}`);
      const after = stretch.slice(from);
      assert.ok(after.every(silent), `closed gate leaks: ${show(after.filter((s) => !silent(s)))}`);
    }
    assert.ok(settled.every((s) => s.open === false), `gate open in the quiet room: ${show(settled.filter((s) => s.open !== false))}`);
  });

  it('leaves the gate open at -100 dB and still reports levels', async () => {
    const { loud, settled } = phases(await run(page, { gateDb: -100, noise: false, input: 'mic' }, 'speech and a quiet stretch', (samples) => {
      // Half a second of each: a sample or two of a phase is not what a person hears.
      const { loud, settled } = phases(samples);
      return loud.length >= 25 && settled.length >= 25;
    }));
    const quiet = { in: meanDb(settled.map((s) => s.inDb)), out: meanDb(settled.map((s) => s.outDb)) };
    assert.ok(Math.abs(quiet.out - quiet.in) < 3, `quiet room passes: ${quiet.in.toFixed(1)} dB in, ${quiet.out.toFixed(1)} dB out over ${settled.length} samples`);
    assert.ok([...loud, ...settled].every((s) => s.open === true && s.level !== null), 'an open gate with reports throughout');
    const reported = 20 * Math.log10(median(settled.map((s) => s.level!)));
    assert.ok(Math.abs(reported - meanDb(settled.map((s) => s.inDb))) < 6, `reported level ${reported} dB`);
  });

  it('carries speech through RNNoise, from the SIMD build', async () => {
    const { loud } = phases(await run(page, { gateDb: -48, noise: true, input: 'mic' }, 'a stretch of speech', (samples) => phases(samples).loud.length >= 25));
    assert.ok(Math.abs(meanDb(loud.map((s) => s.outDb)) - meanDb(loud.map((s) => s.inDb))) < 6, 'speech survives noise suppression');
    // Fetched once for the run, however many processors were made.
    assert.equal(requested.filter((p) => /\/rnnoise_simd-.+\.wasm$/.test(p)).length, 1);
    assert.ok(!requested.some((p) => /\/rnnoise-.+\.wasm$/.test(p)), 'the plain build is not fetched');
  });

  it('opens the gate on the raw microphone while RNNoise removes a steady rumble, and switches instantly', async () => {
    await page.evaluate(() => window.voiceHarness.start({ gateDb: -48, noise: true, input: 'noise' }));
    const trackId = await page.evaluate(() => window.voiceHarness.trackId());
    // Each measure waits for the chain to settle into its state (RNNoise warmed up; the raw signal
    // through), then averages the next 50 samples.
    const lastTen = (samples: Sample[], ok: (s: Sample) => boolean) => samples.length >= 10 && samples.slice(-10).every(ok);
    await collect(page, 'RNNoise removes the rumble', (samples) => lastTen(samples, (s) => s.outDb < s.inDb - 20));
    const suppressed = await collect(page, 'samples of the suppressed rumble', (samples) => samples.length >= 50);
    await page.evaluate(() => window.voiceHarness.setNoise(false));
    await collect(page, 'the rumble passes', (samples) => lastTen(samples, (s) => Math.abs(s.outDb - s.inDb) < 3));
    const raw = await collect(page, 'samples of the raw rumble', (samples) => samples.length >= 50);
    assert.equal(await page.evaluate(() => window.voiceHarness.trackId()), trackId, 'the published track stays');
    await page.evaluate(() => window.voiceHarness.stop());

    const inDb = meanDb(suppressed.map((s) => s.inDb));
    assert.ok(meanDb(suppressed.map((s) => s.outDb)) < inDb - 20, 'RNNoise removes the rumble');
    assert.ok(suppressed.every((s) => s.open === true), 'the gate hears the raw rumble');
    assert.ok(Math.abs(meanDb(raw.map((s) => s.outDb)) - inDb) < 3, 'without suppression the rumble passes');
  });

  it('fails to start, rather than going mute, when the RNNoise build does not load', async () => {
    const fresh = await browser.newPage();
    await fresh.route(/rnnoise.*\.wasm$/, (route) => route.fulfill({ status: 404, contentType: 'text/html', body: '<!doctype html>' }));
    await fresh.goto(harness.url);
    await assert.rejects(
      fresh.evaluate(() => window.voiceHarness.start({ gateDb: -48, noise: true, input: 'noise' })),
      /RNNoise build is not valid WebAssembly/,
    );
    await fresh.close();
  });
});
