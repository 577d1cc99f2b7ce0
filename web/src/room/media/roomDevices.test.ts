// @vitest-environment happy-dom
import { describe, expect, it, vi } from 'vitest';
import { controllerTestHooks, mediaFixture as setup } from '../testController';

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

  it('holds the choice through the blank lists before the permission, and finds it again by its label under a new id', async () => {
    const named = (deviceId: string, label: string, kind = 'audioinput') => ({ deviceId, kind, label, groupId: '' }) as MediaDeviceInfo;
    // The window's first start: both devices chosen and labelled.
    const first = setup();
    first.deviceList.inputs = [named('default', 'Default'), named('mic-a1', 'USB Mic'), named('mic-b1', 'Headset Mic')];
    first.deviceList.outputs = [named('out-a1', 'Speakers', 'audiooutput'), named('out-b1', 'Headphones', 'audiooutput')];
    await first.controller.refreshDevices();
    await first.controller.setMic('mic-b1');
    await first.controller.setSpeaker('out-b1');
    expect(Object.fromEntries(first.stored)).toMatchObject({ 'tw.micId': 'mic-b1', 'tw.micLabel': 'Headset Mic', 'tw.speakerId': 'out-b1', 'tw.speakerLabel': 'Headphones' });

    // The next start: one blank entry per kind until the permission, then every device under a new id.
    const s = setup(Object.fromEntries(first.stored));
    s.deviceList.inputs = [named('', '')];
    s.deviceList.outputs = [named('', '', 'audiooutput')];
    await s.controller.refreshDevices();
    expect(s.view()).toMatchObject({ micId: 'mic-b1', speakerId: 'out-b1' });
    const room = await s.join();
    expect(room.options.audioCaptureDefaults).toMatchObject({ deviceId: 'mic-b1' });
    s.log.length = 0;
    s.deviceList.inputs = [named('default', 'Default'), named('mic-a2', 'USB Mic'), named('mic-b2', 'Headset Mic')];
    s.deviceList.outputs = [named('out-a2', 'Speakers', 'audiooutput'), named('out-b2', 'Headphones', 'audiooutput')];
    await s.controller.refreshDevices();
    expect(s.view()).toMatchObject({ micId: 'mic-b2', speakerId: 'out-b2' });
    expect(Object.fromEntries(s.stored)).toMatchObject({ 'tw.micId': 'mic-b2', 'tw.micLabel': 'Headset Mic', 'tw.speakerId': 'out-b2', 'tw.speakerLabel': 'Headphones' });
    expect(s.log).toEqual(expect.arrayContaining(['switch audioinput mic-b2', 'switch audiooutput out-b2']));

    // A device that is gone under every id and label is given up.
    s.deviceList.inputs = [named('default', 'Default'), named('mic-a3', 'USB Mic')];
    await s.controller.refreshDevices();
    expect(s.view()).toMatchObject({ micId: '', speakerId: 'out-b2' });
    expect(Object.fromEntries(s.stored)).toMatchObject({ 'tw.micId': '', 'tw.micLabel': '' });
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
