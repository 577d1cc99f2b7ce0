type Later = [type: string, listener: (e: Event) => void, capture?: boolean];

/**
 * The listeners of an open overlay on `target`: Escape and a resize call `close` at once; the
 * `later` ones are added from a 0 ms timer, so the event that opened the overlay does not close
 * it again. Returns what removes them all and the timer.
 */
export function listenWhileOpen(target: Window, close: () => void, later: readonly Later[]): () => void {
  const onKey = (e: KeyboardEvent) => {
    if (e.key === 'Escape') close();
  };
  target.addEventListener('keydown', onKey);
  target.addEventListener('resize', close);
  let added = false;
  const timer = target.setTimeout(() => {
    added = true;
    for (const [type, listener, capture] of later) target.addEventListener(type, listener, capture);
  }, 0);
  return () => {
    target.clearTimeout(timer);
    target.removeEventListener('keydown', onKey);
    target.removeEventListener('resize', close);
    if (added) for (const [type, listener, capture] of later) target.removeEventListener(type, listener, capture);
  };
}
