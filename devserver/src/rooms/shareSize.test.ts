import { describe, expect, it } from 'vitest';
import { shareAtSize } from './shareSize.ts';

describe('share sizes from the command line', () => {
  it('keeps the bitrate and the audio of the default settings', () => {
    expect(shareAtSize('640x360@5')).toEqual({ width: 640, height: 360, fps: 5, bitrate: 4_000_000, audio: true });
    expect(shareAtSize('3840x2160@60')).toEqual({ width: 3840, height: 2160, fps: 60, bitrate: 4_000_000, audio: true });
  });

  it.each(['', '640x360', '640x360@0', '640x360@61', '8x360@5', '640X360@5', '640x360@5 ', '-640x360@5', '640x360@5.5', '99999x360@5'])(
    'refuses "%s"',
    (text) => {
      expect(shareAtSize(text)).toMatch(/^a share size is WIDTHxHEIGHT@FPS/);
    },
  );
});
