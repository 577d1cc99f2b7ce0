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
