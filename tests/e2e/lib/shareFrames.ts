// A screen share as the person watching it has it: the share tiles the interface draws and the
// frames their videos present, read in the page of either engine.

/**
 * Script for the interface's page: the size of the next frame the share tile's video inside
 * `scope` presents; null while there is no tile, or when none came within 5 s (the caller asks
 * again: a frame is what proves the share decodes, however long it takes).
 */
export const nextShareFrame = (scope: string) => `(async () => {
  const video = document.querySelector(${JSON.stringify(`${scope} .share-tile video`)});
  if (!video) return null;
  const frame = new Promise((resolve) => video.requestVideoFrameCallback((_now, meta) => resolve({ width: meta.width, height: meta.height })));
  return Promise.race([frame, new Promise((resolve) => setTimeout(() => resolve(null), 5000))]);
})()`;

/** Script for the interface's page: the names on the share tiles inside `scope`. */
export const shareNames = (scope: string) =>
  `[...document.querySelectorAll(${JSON.stringify(`${scope} .share-tile`)})].map((t) => t.querySelector('.share-name')?.textContent.trim() ?? '')`;
