import { useCallback, useEffect, useRef, useState } from 'react';

export const TOAST_MS = 1800;

/** One short message at a time, cleared 1,800 ms after its last change; the same text again changes nothing. */
export function useToast() {
  const [toast, setToast] = useState<string | null>(null);
  const shown = useRef<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const show = useCallback((text: string) => {
    if (text === shown.current) return;
    shown.current = text;
    setToast(text);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      shown.current = null;
      setToast(null);
    }, TOAST_MS);
  }, []);
  useEffect(() => () => clearTimeout(timer.current), []);
  return [toast, show] as const;
}
