import { useEffect, useRef } from 'react';
import { keyName } from '../../voice/keyName';

/**
 * While `waiting`, every key goes here first and does nothing else: Escape stops the waiting, a
 * key with a name becomes the push-to-talk key and stops it, any other key is passed over.
 */
export function usePttKeyCapture(waiting: boolean, onKey: (name: string) => void, onStop: () => void): void {
  const latest = useRef({ onKey, onStop });
  latest.current = { onKey, onStop };
  useEffect(() => {
    if (!waiting) return;
    const take = (e: KeyboardEvent) => {
      e.preventDefault();
      e.stopPropagation();
      if (e.code === 'Escape' || e.key === 'Escape') {
        latest.current.onStop();
        return;
      }
      const name = keyName(e.code);
      if (!name) return;
      latest.current.onKey(name);
      latest.current.onStop();
    };
    window.addEventListener('keydown', take, true);
    return () => window.removeEventListener('keydown', take, true);
  }, [waiting]);
}
