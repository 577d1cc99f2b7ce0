import type { ReactNode } from 'react';
import { createPortal } from 'react-dom';

/** Renders overlays into the application's root grid, so they take the interface zoom with it. */
export function ShellPortal({ children }: { children: ReactNode }) {
  return createPortal(children, document.querySelector('.shell') ?? document.body);
}
