// The square crop of a picture: where it lies in the frame and which of its pixels come out.
// Positions are CSS pixels of the frame; the offset is the picture's top-left corner.

export const FRAME = 240;
export const OUTPUT_SIZE = 256;
export const MIN_ZOOM = 1;
export const MAX_ZOOM = 4;

export interface Size {
  width: number;
  height: number;
}

export interface Offset {
  x: number;
  y: number;
}

/** The scale at which the shorter side fills the frame; 1 while nothing has loaded. */
export function coverScale(natural: Size | null): number {
  if (!natural || natural.width <= 0 || natural.height <= 0) return 1;
  return Math.max(FRAME / natural.width, FRAME / natural.height);
}

export function shownSize(natural: Size | null, zoom: number): Size {
  if (!natural) return { width: FRAME, height: FRAME };
  const scale = coverScale(natural) * zoom;
  return { width: natural.width * scale, height: natural.height * scale };
}

export function clampZoom(zoom: number): number {
  if (!Number.isFinite(zoom)) return MIN_ZOOM;
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom));
}

/** Keeps the picture over the whole frame. */
export function clampOffset(natural: Size | null, zoom: number, offset: Offset): Offset {
  const { width, height } = shownSize(natural, zoom);
  return {
    x: Math.min(0, Math.max(FRAME - width, offset.x)),
    y: Math.min(0, Math.max(FRAME - height, offset.y)),
  };
}

/** Centred, its shorter side filling the frame. */
export function initialOffset(natural: Size): Offset {
  const scale = coverScale(natural);
  return clampOffset(natural, MIN_ZOOM, {
    x: (FRAME - natural.width * scale) / 2,
    y: (FRAME - natural.height * scale) / 2,
  });
}

/** A new zoom that keeps the picture point under the frame's centre where it is. */
export function zoomAroundCentre(natural: Size | null, zoom: number, offset: Offset, nextZoom: number): { zoom: number; offset: Offset } {
  const next = clampZoom(nextZoom);
  const cover = coverScale(natural);
  const scale = cover * zoom;
  const nextScale = cover * next;
  const centre = FRAME / 2;
  const px = (centre - offset.x) / scale;
  const py = (centre - offset.y) / scale;
  return { zoom: next, offset: clampOffset(natural, next, { x: centre - px * nextScale, y: centre - py * nextScale }) };
}

/** One wheel step: in when scrolling up, out otherwise (a purely sideways scroll zooms out too). */
export function wheelZoom(zoom: number, deltaY: number): number {
  return clampZoom(deltaY < 0 ? zoom * 1.1 : zoom * 0.9);
}

export interface DragStart {
  pointerX: number;
  pointerY: number;
  x: number;
  y: number;
}

/** The offset after a pointer move; the pointer moves in visual pixels, the frame in CSS pixels. */
export function dragOffset(natural: Size | null, zoom: number, start: DragStart, pointerX: number, pointerY: number, uiZoom: number): Offset {
  return clampOffset(natural, zoom, {
    x: start.x + (pointerX - start.pointerX) / uiZoom,
    y: start.y + (pointerY - start.pointerY) / uiZoom,
  });
}

/** The square of the picture's own pixels that the frame shows. */
export function sourceSquare(natural: Size | null, zoom: number, offset: Offset): { sx: number; sy: number; side: number } {
  const scale = coverScale(natural) * zoom;
  return { sx: 0 - offset.x / scale, sy: 0 - offset.y / scale, side: FRAME / scale };
}
