declare const inWindowPixels: unique symbol;

/**
 * An element's rectangle in window pixels, the space pointer coordinates and
 * `elementFromPoint` use. Only `windowRect` makes one, so every anchored overlay measures the
 * same way in both engines.
 */
export interface WindowRect {
  readonly left: number;
  readonly top: number;
  readonly right: number;
  readonly bottom: number;
  readonly width: number;
  readonly height: number;
  readonly [inWindowPixels]: true;
}

type Box = Pick<DOMRectReadOnly, 'left' | 'top' | 'width' | 'height'>;

/**
 * Current Chromium reports rectangles inside a CSS-zoomed box in window pixels; older engines
 * (the desktop window's) report them in the box's own unzoomed pixels. `scale` is the zoom of
 * the element and its ancestors; it is applied only when the engine left it out.
 */
export function toWindowRect(reported: Box, scale: number, engineZooms: boolean): WindowRect {
  const k = engineZooms ? 1 : scale;
  const left = reported.left * k;
  const top = reported.top * k;
  const width = reported.width * k;
  const height = reported.height * k;
  return { left, top, width, height, right: left + width, bottom: top + height } as WindowRect;
}

/** Whether this engine's rectangles include CSS zoom: measured once, on a probe in a zoom of 2. */
let zoomsRects: boolean | undefined;

function engineZoomsRects(doc: Document): boolean {
  if (zoomsRects !== undefined) return zoomsRects;
  const probe = doc.createElement('div');
  probe.style.cssText = 'position:absolute;left:0;top:0;visibility:hidden;pointer-events:none;zoom:2';
  const inner = doc.createElement('div');
  inner.style.cssText = 'width:10px;height:10px';
  probe.append(inner);
  doc.body.append(probe);
  const measured = inner.getBoundingClientRect().width;
  const laidOut = inner.offsetWidth;
  probe.remove();
  // Without layout (no width at all) nothing can be told; ask again next time.
  if (!(laidOut > 0)) return true;
  zoomsRects = Math.abs(measured - laidOut * 2) < Math.abs(measured - laidOut);
  return zoomsRects;
}

/** The product of the CSS zoom of the element and of each of its ancestors. */
function zoomOf(el: Element): number {
  const view = el.ownerDocument.defaultView;
  let scale = 1;
  for (let node: Element | null = el; node && view; node = node.parentElement) {
    const z = Number.parseFloat(view.getComputedStyle(node).zoom);
    if (Number.isFinite(z) && z > 0) scale *= z;
  }
  return scale;
}

export function windowRect(el: Element): WindowRect {
  const reported = el.getBoundingClientRect();
  const engineZooms = engineZoomsRects(el.ownerDocument);
  return toWindowRect(reported, engineZooms ? 1 : zoomOf(el), engineZooms);
}
