/**
 * The interface zoom (`--ui-zoom` on the document element). Anything that is not a positive
 * number counts as 1, so a missing or broken value never moves overlays off the window.
 */
export function parseZoom(text: string | null | undefined): number {
  const trimmed = (text ?? '').trim();
  const n = trimmed === '' ? Number.NaN : Number(trimmed);
  return Number.isFinite(n) && n > 0 ? n : 1;
}

export function interfaceZoom(doc: Document = document): number {
  const root = doc.documentElement;
  return parseZoom(root.ownerDocument.defaultView?.getComputedStyle(root).getPropertyValue('--ui-zoom'));
}
