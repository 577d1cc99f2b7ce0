import { describe, expect, it } from 'vitest';
import { readTokenReply } from './tokenReply';

const reply = (fields: Record<string, unknown>) => readTokenReply({ url: 'wss://media.test', token: 'tok', ...fields });

describe('token reply media settings', () => {
  // A cap the voice codec cannot take made the browser refuse the media offer, and the room
  // connection with it: the cap is kept to 6 to 510 kbit/s.
  it.each([
    [1, 6_000],
    [500, 6_000],
    [5_999, 6_000],
    [6_000, 6_000],
    [64_000, 64_000],
    [510_000, 510_000],
    [510_001, 510_000],
    [1e12, 510_000],
  ])('an audio bitrate of %d caps the microphone at %d', (bitrate, cap) => {
    const read = reply({ audio: { bitrate } });
    expect(read.audioBitrate).toBe(cap);
    expect(read.roomInfo.audio).toEqual({ bitrate: cap });
  });

  it.each([0, -64_000, Number.NaN, '64000', null])('an audio bitrate of %s sets no cap', (bitrate) => {
    expect(reply({ audio: { bitrate } }).audioBitrate).toBeUndefined();
  });

  it('keeps a share within what a capture can do, and takes the defaults for what makes no sense', () => {
    expect(reply({ share: { width: 1280, height: 720, fps: 15, bitrate: 2_500_000, audio: false } }).share).toEqual({
      width: 1280, height: 720, fps: 15, bitrate: 2_500_000, audio: false,
    });
    expect(reply({ share: { width: 100_000, height: 1, fps: 1_000, bitrate: 1 } }).share).toEqual({
      width: 4_096, height: 16, fps: 60, bitrate: 100_000, audio: true,
    });
    expect(reply({ share: { width: 0, height: -1, fps: 'fast', bitrate: null } }).share).toEqual({
      width: 1920, height: 1080, fps: 30, bitrate: 4_000_000, audio: true,
    });
  });
});
