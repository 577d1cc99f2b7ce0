import { describe, expect, it } from 'vitest';
import { cardInitials, deviceOptions, gatePercent } from './settingsRules';

describe('the settings rules', () => {
  it.each([
    [-70, 0], [-45, 50], [-20, 100], [-80, 0], [-10, 100], [-100, 0], [-57.5, 25],
  ])('puts %d dB at %d percent', (db, percent) => {
    expect(gatePercent(db)).toBe(percent);
  });

  it('lists the system default first and leaves out devices without an id and the "default" one', () => {
    const devices = [
      { deviceId: 'default', label: 'Default - Headset' },
      { deviceId: 'a1', label: '  Headset  ' },
      { deviceId: '', label: 'No id' },
      { deviceId: 'b2', label: 'Desk microphone' },
    ];
    expect(deviceOptions(devices, 'Microphone', 'System default')).toEqual([
      { value: '', label: 'System default' },
      { value: 'a1', label: 'Headset' },
      { value: 'b2', label: 'Desk microphone' },
    ]);
  });

  it('names unlabelled devices by the row text and their place in the filtered list', () => {
    const devices = [{ deviceId: 'default', label: '' }, { deviceId: 'x', label: '' }, { deviceId: 'y', label: ' ' }];
    expect(deviceOptions(devices, 'Mikrofon', 'Sistem').map((o) => o.label)).toEqual(['Sistem', 'Mikrofon 1', 'Mikrofon 2']);
  });

  it.each([
    [undefined, '?'], ['', '?'], ['   ', '?'], ['ada', 'AD'], ['Ada Lovelace King', 'AL'], ['  şule  yıldız ', 'ŞY'], ['😀x', '😀X'],
  ])('gives %j the initials %s', (name, initials) => {
    expect(cardInitials(name)).toBe(initials);
  });
});
