import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as processBindings from './process';
import { deferred, fakeBridge, type FakeBridge } from './testBridge';
import * as updaterBindings from './updater';
import { UpdateService, type UpdateServiceDeps, type UpdateState } from './updateService';

// Checks at start and every 30 minutes.
const CHECK_INTERVAL_MS = 30 * 60_000;

const CHECK = 'plugin:updater|check';
const INSTALL = 'plugin:updater|download_and_install';
const RESTART = 'plugin:process|restart';
const offer = (version = '0.2.0', body: string | null = 'Faster rooms') => ({
  rid: 7, currentVersion: '0.1.63', version, date: null, body, rawJson: {},
});

function setup(fake: FakeBridge | null = fakeBridge()) {
  const log = { warn: vi.fn(), error: vi.fn() };
  const report = vi.fn();
  const network = new EventTarget();
  const loads = { updater: 0, process: 0 };
  const deps: UpdateServiceDeps = {
    bridge: fake?.bridge ?? null,
    loadUpdater: async () => (loads.updater++, updaterBindings),
    loadProcess: async () => (loads.process++, processBindings),
    report,
    log,
    network,
  };
  const service = new UpdateService(deps);
  const states: UpdateState[] = [];
  service.subscribe(() => states.push(service.getSnapshot()));
  return { fake: fake!, service, log, report, network, loads, states };
}

/** Lets pending promise chains run without moving the clock. */
const settle = () => vi.advanceTimersByTimeAsync(0);

describe('the update check schedule', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('retries failed checks after 15, 30, 60 and 120 s, then every 300 s, and starts over after a success', async () => {
    const { fake, service, log, network } = setup();
    let fail = true;
    fake.on(CHECK, () => {
      if (fail) throw 'manifest fetch failed: connection refused';
      return null;
    });
    const stop = service.startSchedule();
    await settle();
    expect(fake.count(CHECK)).toBe(1);
    for (const delay of [15_000, 30_000, 60_000, 120_000, 300_000, 300_000]) {
      const before = fake.count(CHECK);
      await vi.advanceTimersByTimeAsync(delay - 1);
      expect(fake.count(CHECK), `before ${delay} ms`).toBe(before);
      await vi.advanceTimersByTimeAsync(1);
      expect(fake.count(CHECK), `at ${delay} ms`).toBe(before + 1);
    }
    expect(log.warn).toHaveBeenCalledWith('update check failed', 'manifest fetch failed: connection refused');

    fail = false;
    await vi.advanceTimersByTimeAsync(300_000);
    const afterSuccess = fake.count(CHECK);
    // A success schedules no retry.
    await vi.advanceTimersByTimeAsync(300_000);
    expect(fake.count(CHECK)).toBe(afterSuccess);

    fail = true;
    network.dispatchEvent(new Event('online'));
    await vi.advanceTimersByTimeAsync(15_000 - 1);
    expect(fake.count(CHECK)).toBe(afterSuccess + 1);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.count(CHECK), 'the first retry after a success waits 15 s again').toBe(afterSuccess + 2);
    stop();
  });

  it('checks at start, every 30 minutes and when the network returns, the check time-out being 15 s', async () => {
    const { fake, service, network } = setup();
    const stop = service.startSchedule();
    await settle();
    expect(fake.commands).toEqual([[CHECK, { timeout: 15_000 }]]);
    await vi.advanceTimersByTimeAsync(CHECK_INTERVAL_MS - 1);
    expect(fake.count(CHECK)).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.count(CHECK)).toBe(2);
    network.dispatchEvent(new Event('online'));
    await settle();
    expect(fake.count(CHECK)).toBe(3);
    await vi.advanceTimersByTimeAsync(CHECK_INTERVAL_MS);
    expect(fake.count(CHECK), 'the interval does not move with other checks').toBe(4);
    stop();
  });

  it('stops the interval, the pending retry and listening for "online" when removed', async () => {
    const { fake, service, network } = setup();
    const answer = deferred();
    fake.on(CHECK, () => answer.promise);
    const stop = service.startSchedule();
    await settle();
    stop();
    // A check that fails after the removal schedules nothing either.
    answer.reject('offline');
    network.dispatchEvent(new Event('online'));
    await vi.advanceTimersByTimeAsync(2 * CHECK_INTERVAL_MS);
    expect(fake.count(CHECK)).toBe(1);
  });
});

describe('checking and installing', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('offers what a check finds, keeps it through checks that find nothing, and takes the notes as they are', async () => {
    const { fake, service } = setup();
    fake.on(CHECK, () => offer('0.2.0', null));
    expect(await service.check()).toBe(true);
    expect(service.getSnapshot()).toEqual({ available: { version: '0.2.0', notes: '' }, progress: null, installing: false, error: null });
    fake.on(CHECK, () => null);
    expect(await service.check()).toBe(true);
    expect(service.getSnapshot().available).toEqual({ version: '0.2.0', notes: '' });
    fake.on(CHECK, () => offer('0.2.1', 'line one\n<b>line two</b>'));
    await service.check();
    expect(service.getSnapshot().available).toEqual({ version: '0.2.1', notes: 'line one\n<b>line two</b>' });
  });

  it('installs with progress, then restarts the program', async () => {
    const { fake, service } = setup();
    fake.on(CHECK, () => offer());
    await service.check();
    const finished = deferred();
    fake.on(INSTALL, () => finished.promise);
    const done = service.install();
    await settle();
    const [, args] = fake.commands.find(([c]) => c === INSTALL)!;
    expect(args.rid).toBe(7);
    const channel = args.onEvent as number;
    expect(service.getSnapshot()).toMatchObject({ installing: true, progress: 0, error: null });
    fake.send(channel, { event: 'Started', data: { contentLength: 1000 } });
    const seen: Array<number | null> = [];
    for (const chunk of [250, 250, 400, 300]) {
      fake.send(channel, { event: 'Progress', data: { chunkLength: chunk } });
      seen.push(service.getSnapshot().progress);
    }
    expect(seen).toEqual([0.25, 0.5, 0.9, 1]);
    expect(fake.count(RESTART)).toBe(0);
    fake.send(channel, { event: 'Finished' });
    finished.resolve(null);
    await done;
    expect(fake.names().slice(-2)).toEqual([INSTALL, RESTART]);
    expect(service.getSnapshot()).toMatchObject({ installing: true, progress: 1 });
    expect(fake.openChannels(), 'the progress channel is closed').toBe(0);
  });

  it('shows no progress for a download of unknown size until it has finished', async () => {
    const { fake, service } = setup();
    fake.on(CHECK, () => offer());
    await service.check();
    const seen: Array<number | null> = [];
    fake.on(INSTALL, ({ onEvent }) => {
      for (const m of [{ event: 'Started', data: { contentLength: null } }, { event: 'Progress', data: { chunkLength: 10 } }, { event: 'Finished' }]) {
        fake.send(onEvent as number, m);
        seen.push(service.getSnapshot().progress);
      }
      return null;
    });
    await service.install();
    expect(seen).toEqual([0, null, 1]);
  });

  it.each([
    ['the download', INSTALL, 'package does not match its signature'],
    ['the restart', RESTART, 'restart failed: the program could not be started again'],
  ])('reports a failure of %s, keeping the shell\'s text, and offers a retry that installs again', async (_, failing, text) => {
    const { fake, service, log, report } = setup();
    fake.on(CHECK, () => offer());
    await service.check();
    fake.on(failing, () => {
      throw text;
    });
    await service.install();
    expect(service.getSnapshot()).toEqual({ available: { version: '0.2.0', notes: 'Faster rooms' }, installing: false, progress: null, error: text });
    expect(log.error).toHaveBeenCalledWith('update install failed', text);
    expect(report).toHaveBeenCalledExactlyOnceWith('error', `update failed: ${text}`);
    fake.on(failing, () => null);
    await service.install();
    expect(fake.count(INSTALL)).toBe(2);
    expect(service.getSnapshot()).toMatchObject({ installing: true, error: null, progress: 0 });
  });

  it('leaves a running installation, its progress and its update alone when a check finds an update', async () => {
    const { fake, service } = setup();
    fake.on(CHECK, () => offer('0.2.0'));
    await service.check();
    const finished = deferred();
    fake.on(INSTALL, () => finished.promise);
    const done = service.install();
    await settle();
    const channel = fake.commands.find(([c]) => c === INSTALL)![1].onEvent as number;
    fake.send(channel, { event: 'Started', data: { contentLength: 100 } });
    fake.send(channel, { event: 'Progress', data: { chunkLength: 40 } });

    fake.on(CHECK, () => offer('0.2.1'));
    expect(await service.check()).toBe(true);
    expect(service.getSnapshot()).toEqual({ available: { version: '0.2.0', notes: 'Faster rooms' }, installing: true, progress: 0.4, error: null });
    await service.install();
    expect(fake.count(INSTALL), 'a second installation started').toBe(1);

    finished.reject('connection reset');
    await done;
    // Once the installation has ended, the next check's find is offered.
    await service.check();
    expect(service.getSnapshot()).toEqual({ available: { version: '0.2.1', notes: 'Faster rooms' }, installing: false, progress: null, error: null });
  });

  it('calls nothing and loads no binding without the shell', async () => {
    const { service, loads, states } = setup(null);
    const stop = service.startSchedule();
    expect(await service.check()).toBe(false);
    await service.install();
    await vi.advanceTimersByTimeAsync(2 * CHECK_INTERVAL_MS);
    stop();
    expect(loads).toEqual({ updater: 0, process: 0 });
    expect(states).toEqual([]);
  });
});
