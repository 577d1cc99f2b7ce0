import { describe, expect, it } from 'vitest';
import { adminErrorKey, deviceEntries, initials, persistentDate, roomSize, toneOf } from './roomValues';

describe('the room screen values', () => {
  it.each([
    ['rtt', 79, 'ok'], ['rtt', 80, 'warn'], ['rtt', 159.9, 'warn'], ['rtt', 160, 'bad'],
    ['lossPct', 0.9, 'ok'], ['lossPct', 1, 'warn'], ['lossPct', 5, 'bad'],
    ['jitterMs', 19.9, 'ok'], ['jitterMs', 20, 'warn'], ['jitterMs', 50, 'bad'],
    ['rtt', undefined, 'dim'], ['lossPct', Number.NaN, 'dim'], ['jitterMs', 0, 'ok'],
  ] as const)('%s %s is %s', (column, value, tone) => {
    expect(toneOf(column, value)).toBe(tone);
  });

  it('takes two code points of a trimmed name in capitals', () => {
    expect([initials('  ada lovelace'), initials('😀x'), initials('é'), initials('   ', '?'), initials('')]).toEqual(['AD', '😀X', 'É', '?', '']);
  });

  it('shows the room\'s own size, 0 for none, and the shell\'s when the room names none', () => {
    expect([roomSize(6, 6), roomSize(0, 6), roomSize(undefined, 6), roomSize(12, 6)]).toEqual([6, 0, 6, 12]);
  });

  it('lists real devices by label, an unlabelled one by the title and its place among them', () => {
    const devices = [
      { deviceId: 'default', label: 'Default - Speakers' },
      { deviceId: '', label: '' },
      { deviceId: 'a', label: '' },
      { deviceId: 'b', label: '  USB Headset ' },
      { deviceId: 'c', label: '' },
    ];
    expect(deviceEntries(devices, 'Speaker')).toEqual([
      { id: 'a', label: 'Speaker 1' },
      { id: 'b', label: 'USB Headset' },
      { id: 'c', label: 'Speaker 3' },
    ]);
  });

  it('maps administration codes to their texts and anything else to the network error', () => {
    expect(['account_required', 'persistent_required', 'forbidden', 'server_error', 'unauthorized', 'toString'].map(adminErrorKey))
      .toEqual(['errAccountRequired', 'errPersistentRequired', 'errForbidden', 'errNetwork', 'errNetwork', 'errNetwork']);
  });

  it('writes the persistence end as a local date, and nothing for none or a text that is no date', () => {
    const when = Date.UTC(2027, 0, 15, 12);
    expect(persistentDate(when)).toBe(new Date(when).toLocaleDateString());
    expect(persistentDate(new Date(when).toISOString())).toBe(new Date(when).toLocaleDateString());
    expect([persistentDate(null), persistentDate(''), persistentDate('soon'), persistentDate(Number.NaN)]).toEqual(['', '', '', '']);
  });
});
