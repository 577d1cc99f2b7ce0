import { useEffect, useState } from 'react';

export const OVERLAY_LINGER_MS = 900;

/** Shown at once while connecting; it stays 900 ms after, unless connecting starts again first. */
export function useConnectingOverlay(connecting: boolean): boolean {
  const [shown, setShown] = useState(connecting);
  useEffect(() => {
    if (connecting) {
      setShown(true);
      return;
    }
    const timer = setTimeout(() => setShown(false), OVERLAY_LINGER_MS);
    return () => clearTimeout(timer);
  }, [connecting]);
  return shown || connecting;
}
