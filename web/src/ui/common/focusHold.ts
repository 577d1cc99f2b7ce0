import { useEffect, type RefObject } from 'react';

const FOCUSABLE = 'button:not([disabled]), [href], input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

/** The controls inside `box` that Tab reaches, in document order; hidden ones are left out. */
export function focusables(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((el) => el.getClientRects().length > 0);
}

/** Moves the focus among `items` by `step` from the focused one, round the ends; none focused starts at an end. */
export function moveFocus(items: readonly HTMLElement[], step: 1 | -1): void {
  if (items.length === 0) return;
  const at = items.indexOf(document.activeElement as HTMLElement);
  const next = at === -1 ? (step === 1 ? 0 : items.length - 1) : (at + step + items.length) % items.length;
  items[next]!.focus({ preventScroll: true });
}

// The dialogs that hold the focus, the uppermost last: only it answers Tab.
const holders: HTMLElement[] = [];

/**
 * Holds the focus inside a dialog while it is shown: it moves in when the dialog opens (to
 * `first`, else the first control, unless a control inside already took it), Tab and Shift+Tab go
 * round the dialog's controls and never reach those behind the backdrop, and when the dialog goes
 * the focus returns to where it was.
 */
export function useFocusHold(box: RefObject<HTMLElement | null>, first?: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const el = box.current;
    if (!el) return;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    holders.push(el);
    if (!el.contains(document.activeElement)) (first?.current ?? focusables(el)[0] ?? el).focus({ preventScroll: true });
    const onKey = (e: KeyboardEvent) => {
      // A menu or list inside the dialog that handled the key keeps it.
      if (e.key !== 'Tab' || e.defaultPrevented || holders.at(-1) !== el) return;
      e.preventDefault();
      moveFocus(focusables(el), e.shiftKey ? -1 : 1);
    };
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      holders.splice(holders.indexOf(el), 1);
      const now = document.activeElement;
      if (before?.isConnected && (!now || now === document.body || el.contains(now))) before.focus({ preventScroll: true });
    };
  }, [box, first]);
}
