import { describe, expect, it } from 'vitest';
import { isFriendSharing, markerOf, shareMarkers } from './shareMarkers';

describe('markerOf', () => {
  it.each([
    [shareMarkers.start, 'share-start'],
    [shareMarkers.stop, 'share-stop'],
    ['\u0001share:start', 'share-start'],
    [`${shareMarkers.start} `, undefined],
    [`${shareMarkers.stop}!`, undefined],
    ['share:start', undefined],
    ['', undefined],
  ])('%j is %s', (text, marker) => {
    expect(markerOf(text)).toBe(marker);
  });
});

describe('isFriendSharing', () => {
  const NOW = 1_800_000_000_000;
  const msg = (from: string, ageMs: number, marker?: 'share-start' | 'share-stop') => ({ from, ts: NOW - ageMs, marker });

  it.each([
    ['a start 14,399,999 ms old', [msg('bo', 14_399_999, 'share-start')], true],
    ['a start 14,400,000 ms (4 h) old', [msg('bo', 14_400_000, 'share-start')], false],
    ['a later stop', [msg('bo', 60_000, 'share-start'), msg('bo', 30_000, 'share-stop')], false],
    ['a start sent by the user', [msg('me', 1_000, 'share-start')], false],
    ['the user\'s own later start after the friend\'s stop', [msg('bo', 9_000, 'share-stop'), msg('me', 1_000, 'share-start')], false],
    ['an ordinary message after the start', [msg('bo', 9_000, 'share-start'), msg('bo', 1_000)], true],
    ['no marker at all', [msg('bo', 1_000)], false],
  ])('%s: %s', (_name, thread, sharing) => {
    expect(isFriendSharing('bo', thread, NOW)).toBe(sharing);
  });
});
