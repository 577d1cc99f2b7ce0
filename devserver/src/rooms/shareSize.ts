/** The service's screen share settings, which a token reply hands out. */
export const DEFAULT_SHARE = { width: 1920, height: 1080, fps: 30, bitrate: 4_000_000, audio: true };

export type ShareSettings = typeof DEFAULT_SHARE;

const SIZE = /^(\d{2,4})x(\d{2,4})@(\d{1,2})$/;

/**
 * The default share settings at another capture size and frame rate, from "WIDTHxHEIGHT@FPS"
 * (e.g. "640x360@5"); a message saying what is wrong otherwise.
 */
export function shareAtSize(text: string): ShareSettings | string {
  const m = SIZE.exec(text);
  const [width, height, fps] = m ? [Number(m[1]), Number(m[2]), Number(m[3])] : [0, 0, 0];
  if (width < 16 || height < 16 || fps < 1 || fps > 60) return `a share size is WIDTHxHEIGHT@FPS, 16 pixels or more and 1 to 60 frames a second, not "${text}"`;
  return { ...DEFAULT_SHARE, width, height, fps };
}
