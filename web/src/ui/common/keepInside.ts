import { useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { windowRect } from './windowRect';
import { interfaceZoom } from './zoom';

export interface Edges {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/**
 * How far `box` must move so that its right and bottom edges end `margin` inside `bounds` and its
 * left and top edges stay inside them. A box larger than its bounds keeps its left or top edge
 * inside: the start of a list is what a person reads first.
 */
export function nudgeInto(box: Edges, bounds: Edges, margin = 0): { dx: number; dy: number } {
  const axis = (start: number, end: number, low: number, high: number) => {
    let d = 0;
    if (end > high - margin) d = high - margin - end;
    if (start + d < low) d = low - start;
    return d;
  };
  return { dx: axis(box.left, box.right, bounds.left, bounds.right), dy: axis(box.top, box.bottom, bounds.top, bounds.bottom) };
}

export const WINDOW_MARGIN = 8;

/** The window's own rectangle, in window pixels. */
const windowEdges = (): Edges => ({ left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight });

/**
 * The shift, in the zoomed frame's pixels, that keeps the drawn box of `ref` inside `bounds`
 * (the window unless given; window pixels), measured after each change of `key` and on every
 * window resize. The first placement is the caller's; this only moves what was drawn outside.
 */
export function useKeepInside(ref: RefObject<HTMLElement | null>, key: unknown, bounds: (el: HTMLElement) => Edges = windowEdges): { dx: number; dy: number } {
  const [shift, setShift] = useState({ key: undefined as unknown, dx: 0, dy: 0 });
  const shown = key === shift.key ? shift : NO_SHIFT;
  // The shift the box was last drawn with: what a measurement takes back out.
  const drawn = useRef(shown);
  drawn.current = shown;
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const apply = () => {
      const zoom = interfaceZoom();
      const r = windowRect(el);
      // Nothing drawn (no layout yet): nothing to keep inside.
      if (r.width === 0 && r.height === 0) return;
      const was = drawn.current;
      const unshifted = { left: r.left - was.dx * zoom, right: r.right - was.dx * zoom, top: r.top - was.dy * zoom, bottom: r.bottom - was.dy * zoom };
      const { dx, dy } = nudgeInto(unshifted, bounds(el), WINDOW_MARGIN);
      if (Math.abs(dx / zoom - was.dx) > 0.5 || Math.abs(dy / zoom - was.dy) > 0.5) setShift({ key, dx: dx / zoom, dy: dy / zoom });
    };
    apply();
    window.addEventListener('resize', apply);
    return () => window.removeEventListener('resize', apply);
    // Measured again whenever what is shown changes; the bounds function is read at that time.
  }, [key]);
  return shown;
}

const NO_SHIFT = { dx: 0, dy: 0 };
