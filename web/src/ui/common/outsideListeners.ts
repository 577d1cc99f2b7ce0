export interface OutsideListeners {
  /** Heard at once. */
  keydown?: (e: KeyboardEvent) => void;
  resize?: () => void;
  /** Heard only from a 0 ms timer on, so the event that opened the overlay does not close it. */
  later: Array<[type: string, listener: (e: Event) => void, capture?: boolean]>;
}

/** Adds the listeners of an open overlay to `target`; returns what removes them and the timer. */
export function listenWhileOpen(target: Window, { keydown, resize, later }: OutsideListeners): () => void {
  if (keydown) target.addEventListener('keydown', keydown);
  if (resize) target.addEventListener('resize', resize);
  let added = false;
  const timer = target.setTimeout(() => {
    added = true;
    for (const [type, listener, capture] of later) target.addEventListener(type, listener, capture);
  }, 0);
  return () => {
    target.clearTimeout(timer);
    if (keydown) target.removeEventListener('keydown', keydown);
    if (resize) target.removeEventListener('resize', resize);
    if (added) for (const [type, listener, capture] of later) target.removeEventListener(type, listener, capture);
  };
}
