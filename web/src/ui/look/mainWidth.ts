/** The widths at or under which the main area's narrow rules apply, and the class that marks each. */
export const MAIN_WIDTHS = [
  { width: 1000, className: 'main-w1000' },
  { width: 640, className: 'main-w640' },
] as const;

/**
 * Marks `main` with the classes of the widths it fits (its own CSS pixels, so the frame's zoom
 * does not count). The desktop window's engine has no container queries; this serves both engines.
 * Returns the function that stops watching.
 */
export function watchMainWidth(main: HTMLElement, Observer: typeof ResizeObserver = ResizeObserver): () => void {
  const mark = () => {
    const width = main.offsetWidth;
    for (const w of MAIN_WIDTHS) main.classList.toggle(w.className, width <= w.width);
  };
  mark();
  const observer = new Observer(mark);
  observer.observe(main);
  return () => observer.disconnect();
}
