// @vitest-environment happy-dom
import { describe, expect, it, vi } from 'vitest';
import { controllerTestHooks, mediaFixture as setup } from './testing';

controllerTestHooks('error', 'warn');

describe('devices', () => {
  const device = (deviceId: string) => ({ deviceId, kind: 'audioinput', label: deviceId, groupId: '' }) as MediaDeviceInfo;

  it('reads both lists at start and at each device change, until the controller ends', async () => {
    const s = setup();
    await vi.waitFor(() => expect(s.deps.devices.list).toHaveBeenCalledTimes(2));
    s.deviceList.inputs = [device('mic-1')];
    s.deviceChange();
    await vi.waitFor(() => expect(s.view().devices.inputs).toEqual([device('mic-1')]));
    s.stop();
    expect(s.deviceChange()).toBeUndefined();
    expect(s.deps.devices.list).toHaveBeenCalledTimes(4);
  });

  it('joins with the stored choice and forgets a choice that left a non-empty list', async () => {
    const s = setup({ 'tw.micId': 'usb', 'tw.speakerId': 'hdmi' });
    expect(s.view()).toMatchObject({ micId: 'usb', speakerId: 'hdmi' });
    const room = await s.join();
    expect(room.options.audioCaptureDefaults).toMatchObject({ deviceId: 'usb' });
    expect(room.options.audioOutput).toEqual({ deviceId: 'hdmi' });
    expect(s.log).toContain('mic true usb 48000');

    // Lists that are still empty say nothing about the choice.
    await s.controller.refreshDevices();
    expect(s.view()).toMatchObject({ micId: 'usb', speakerId: 'hdmi' });

    s.deviceList.inputs = [device('default')];
    s.deviceList.outputs = [device('default')];
    await s.controller.refreshDevices();
    expect(s.view()).toMatchObject({ micId: '', speakerId: '' });
    expect(Object.fromEntries(s.stored)).toMatchObject({ 'tw.micId': '', 'tw.speakerId': '' });
    expect(s.log).toContain('restart {"noiseSuppression":false,"echoCancellation":true,"autoGainControl":true}');
    expect(s.log).toContain('switch audiooutput default');
  });

  it('setMic and setSpeaker store the choice and switch the room; an empty id waits for the next join', async () => {
    const s = setup();
    await s.controller.setMic('early');
    expect(s.stored.get('tw.micId')).toBe('early');
    const room = await s.join();
    s.log.length = 0;
    await s.controller.setMic('usb');
    await s.controller.setSpeaker('hdmi');
    await s.controller.setMic('');
    expect(s.log).toEqual(['switch audioinput usb', 'switch audiooutput hdmi']);
    expect(s.view()).toMatchObject({ micId: '', speakerId: 'hdmi' });

    room.switchResult = async () => Promise.reject(new Error('not found'));
    await s.controller.setSpeaker('gone');
    expect(console.warn).toHaveBeenCalledWith('switch speaker', expect.any(Error));
  });

  it('a list that cannot be read is a warning', async () => {
    const s = setup();
    s.deps.devices.list.mockRejectedValueOnce(new Error('denied'));
    await s.controller.refreshDevices();
    expect(console.warn).toHaveBeenCalledWith('devices', expect.any(Error));
  });
});
