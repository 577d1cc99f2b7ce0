/**
 * Page-side text, for inside a page function written as text, that defines `zoomOf(el)` (the CSS
 * zoom of an element and its ancestors multiplied) and `windowRect(el)` (its rectangle in window
 * pixels). Chromium reports rectangles with that zoom in them; the window's older engine without it,
 * which a probe element finds out once per call.
 */
export const WINDOW_RECT = `
  const zoomOf = (el) => {
    let z = 1;
    for (let n = el; n; n = n.parentElement) {
      const own = parseFloat(getComputedStyle(n).zoom);
      if (own > 0) z *= own;
    }
    return z;
  };
  const rectsZoomed = (() => {
    const probe = document.createElement('div');
    probe.style.cssText = 'position:absolute;left:0;top:0;visibility:hidden;pointer-events:none;zoom:2';
    const inner = document.createElement('div');
    inner.style.cssText = 'width:10px;height:10px';
    probe.append(inner);
    document.body.append(probe);
    const zoomed = Math.abs(inner.getBoundingClientRect().width - 20) < 1;
    probe.remove();
    return zoomed;
  })();
  const windowRect = (el) => {
    const r = el.getBoundingClientRect();
    const k = rectsZoomed ? 1 : zoomOf(el);
    return { left: r.left * k, top: r.top * k, right: r.right * k, bottom: r.bottom * k, width: r.width * k, height: r.height * k };
  };
`;
