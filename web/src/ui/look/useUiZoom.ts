import { useEffect } from 'react';
import { applyUiZoom } from './uiZoom';

/** Keeps `--ui-zoom` in step with the window's size while the calling component is mounted. */
export function useUiZoom(win: Window = window): void {
  useEffect(() => {
    const apply = () => applyUiZoom(win);
    apply();
    win.addEventListener('resize', apply);
    return () => win.removeEventListener('resize', apply);
  }, [win]);
}
