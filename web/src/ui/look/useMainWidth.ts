import { useEffect, type RefObject } from 'react';
import { watchMainWidth } from './mainWidth';

/** Keeps the main area's width classes current while the calling component is mounted. */
export function useMainWidth(main: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const el = main.current;
    return el ? watchMainWidth(el) : undefined;
  }, [main]);
}
