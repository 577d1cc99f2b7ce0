// @vitest-environment happy-dom
import { describe, expect, it, vi } from 'vitest';
import { RoomController } from './roomController';
import { RoomHost, ROOM_CHUNK_ERROR } from './roomHost';
import { controllerTestHooks, deferred, fakeDeps, hostDeps } from './testController';

controllerTestHooks('error', 'warn');

const byCode = { invite: 'ABCDEF-GHJKLMNP', title: 'Den', name: 'Ada', micOn: true, noise: true };
const device = (deviceId: string) => ({ deviceId, kind: 'audioinput', label: deviceId, groupId: '' }) as MediaDeviceInfo;

/** A page room whose code loads when the test lets it, the first `failures` times with a failure. */
function world(failures = 0, stored: Record<string, string> = {}) {
  const fakes = fakeDeps();
  for (const [k, v] of Object.entries(stored)) fakes.stored.set(k, v);
  const gate = deferred();
  let loads = 0;
  let idle: (() => void) | null = null;
  const deps = hostDeps(fakes.deps, async () => {
    loads++;
    await gate.promise;
    if (loads <= failures) throw new TypeError('Failed to fetch dynamically imported module');
    return (start) => new RoomController(start, fakes.deps);
  });
  deps.whenIdle = (run) => {
    idle = run;
    return () => (idle = null);
  };
  const report = vi.fn();
  deps.report = report;
  const host = new RoomHost({ pttKey: 'F8', noise: true }, deps);
  const statuses: string[] = [];
  host.subscribe(() => {
    const { status } = host.getSnapshot();
    if (statuses.at(-1) !== status) statuses.push(status);
  });
  return { ...fakes, host, gate, report, statuses, loads: () => loads, idle: () => idle };
}

describe('the room before its code is loaded', () => {
  it('shows the idle room and the devices, keeps the choices, and hands all of it to the controller at the first join', async () => {
    const w = world(0, { 'tw.speakerId': 'hdmi' });
    w.deviceList.inputs = [device('usb'), device('default')];
    const stop = w.host.run();
    await vi.waitFor(() => expect(w.host.getSnapshot().devices.inputs).toHaveLength(2));
    await w.host.setMic('usb');
    expect(w.host.getSnapshot()).toMatchObject({ status: 'idle', micId: 'usb', speakerId: 'hdmi', media: { pttKey: 'F8', noise: true } });
    expect(w.stored.get('tw.micId')).toBe('usb');
    // A device change before the code is there is read without it.
    w.deviceList.inputs = [device('default')];
    w.deviceChange();
    await vi.waitFor(() => expect(w.host.getSnapshot().micId).toBe(''));
    expect(w.loads()).toBe(0);

    w.statuses.length = 0;
    const joined = w.host.join(byCode);
    expect(w.host.getSnapshot().status).toBe('connecting');
    w.gate.resolve();
    expect(await joined).toMatchObject({ title: 'Den' });
    expect(w.loads()).toBe(1);
    expect(w.statuses).toEqual(['connecting', 'connected']);
    expect(w.host.getSnapshot()).toMatchObject({ speakerId: 'hdmi', devices: { inputs: [device('default')] } });
    expect(w.lastRoom().options.audioOutput).toEqual({ deviceId: 'hdmi' });

    // From now on the controller does the work; stopping the page leaves its room.
    await w.host.toggleMic();
    expect(w.host.getSnapshot().media.micOn).toBe(false);
    stop();
    await vi.waitFor(() => expect(w.lastRoom().disconnects).toBe(1));
  });

  it('a code that does not load fails the join with its own error, and the next join loads it again', async () => {
    const w = world(1);
    w.host.run();
    w.gate.resolve();
    expect(await w.host.join(byCode)).toBeNull();
    expect(w.host.getSnapshot()).toMatchObject({ status: 'idle', error: ROOM_CHUNK_ERROR });
    expect(w.report).toHaveBeenCalledWith('warn', expect.stringContaining('Failed to fetch dynamically imported module'));
    expect(w.rooms).toHaveLength(0);

    expect(await w.host.join(byCode)).not.toBeNull();
    expect(w.loads()).toBe(2);
    expect(w.host.getSnapshot()).toMatchObject({ status: 'connected', error: null });
  });

  it('a join while the code loads is refused, and a leave gives the waiting join up', async () => {
    const w = world();
    w.host.run();
    const first = w.host.join(byCode);
    expect(await w.host.join(byCode)).toBeNull();
    await w.host.leave();
    expect(w.host.getSnapshot().status).toBe('idle');
    w.gate.resolve();
    expect(await first).toBeNull();
    expect(w.rooms).toHaveLength(0);
    expect(w.host.getSnapshot().status).toBe('idle');
  });

  it('loads the code once the page is idle, so that the join need not wait; the stopped page warms nothing up', async () => {
    const w = world();
    const stop = w.host.run();
    w.idle()!();
    w.gate.resolve();
    await vi.waitFor(() => expect(w.deps.devices.list).toHaveBeenCalledTimes(4));
    expect(w.loads()).toBe(1);
    // The controller reads the device changes now, once each.
    w.deviceChange();
    await vi.waitFor(() => expect(w.deps.devices.list).toHaveBeenCalledTimes(6));
    expect(await w.host.join(byCode)).not.toBeNull();
    expect(w.loads()).toBe(1);
    stop();
    expect(w.idle()).toBeNull();
  });
});
