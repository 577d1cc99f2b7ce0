import { useEffect, useRef } from 'react';

/**
 * Calls `onEscape` for every Escape pressed anywhere in the window while the caller is shown.
 * `ignore` is read when the key arrives: a dialog lying under another one passes it, so only the
 * topmost reacts. The listener runs in the capture phase, before the upper dialog's own listener
 * can have closed it, so the answer is the one of the moment of the key press.
 */
export function useEscapeKey(onEscape: () => void, ignore: () => boolean = () => false): void {
  const latest = useRef({ onEscape, ignore });
  latest.current = { onEscape, ignore };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && !latest.current.ignore()) latest.current.onEscape();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);
}
