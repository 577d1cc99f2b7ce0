/** Plays a video track in a muted element; the size of its first decoded frame, or null when none comes by `end`. */
export function firstVideoFrame(track: { attach(element: HTMLVideoElement): unknown }, end: number): Promise<{ width: number; height: number } | null> {
  const video = document.createElement('video');
  video.muted = true;
  document.body.append(video);
  track.attach(video);
  const frame = new Promise<{ width: number; height: number }>((resolve) =>
    video.requestVideoFrameCallback((_now, meta) => resolve({ width: meta.width, height: meta.height })),
  );
  const timeout = new Promise<null>((r) => setTimeout(() => r(null), Math.max(0, end - performance.now())));
  return Promise.race([frame, timeout]);
}

/** Waits for the first remote tile of `tiles` and then for a decoded frame of it; its size, or null on timeout. */
export async function remoteTileFrame(
  tiles: () => readonly { isLocal: boolean; track: { attach(element: HTMLVideoElement): unknown } }[],
  timeoutMs: number,
): Promise<{ width: number; height: number } | null> {
  const end = performance.now() + timeoutMs;
  let tile;
  while (!(tile = tiles().find((t) => !t.isLocal)) && performance.now() < end) {
    await new Promise((r) => setTimeout(r, 50));
  }
  return tile ? firstVideoFrame(tile.track, end) : null;
}
