import { useLayoutEffect, type DependencyList, type RefObject } from 'react';

const MIN_ZOOM = 0.6;
const SLACK = 8;
const REFIT_MS = 350;

/** The zoom that fits content of a scroll height into a room; null when it fits already. */
export function fitZoom(room: number, scrollHeight: number): string | null {
  if (scrollHeight - room <= 1) return null;
  return Math.max(MIN_ZOOM, room / scrollHeight).toFixed(3);
}

function fit(root: HTMLElement) {
  const parent = root.parentElement;
  root.style.zoom = '1';
  if (!parent) return;
  const style = getComputedStyle(parent);
  const room = parent.clientHeight - (parseFloat(style.paddingTop) || 0) - (parseFloat(style.paddingBottom) || 0) - SLACK;
  const zoom = fitZoom(room, root.scrollHeight);
  if (zoom !== null) root.style.zoom = zoom;
}

/** Zooms the element down when it is taller than its parent; again later and whenever the parent resizes. */
export function useFitToParent(ref: RefObject<HTMLElement | null>, deps: DependencyList) {
  useLayoutEffect(() => {
    const root = ref.current;
    if (!root) return;
    fit(root);
    const timer = setTimeout(() => fit(root), REFIT_MS);
    return () => clearTimeout(timer);
  }, deps);

  useLayoutEffect(() => {
    const root = ref.current;
    const parent = root?.parentElement;
    if (!root || !parent || typeof ResizeObserver === 'undefined') return;
    // The new zoom is written in the next frame, not inside the observer's own delivery: a zoom
    // that changes the parent's size there makes the engine report a loop of resize observations.
    let frame = 0;
    const observer = new ResizeObserver(() => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => fit(root));
    });
    observer.observe(parent);
    return () => {
      observer.disconnect();
      cancelAnimationFrame(frame);
    };
  }, [ref]);
}
