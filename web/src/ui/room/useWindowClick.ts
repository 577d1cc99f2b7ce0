import { useEffect } from 'react';

/** While `active`, any click that reaches the window calls `onClick`; no listener otherwise. */
export function useWindowClick(active: boolean, onClick: () => void): void {
  useEffect(() => {
    if (!active) return;
    window.addEventListener('click', onClick);
    return () => window.removeEventListener('click', onClick);
  }, [active, onClick]);
}
