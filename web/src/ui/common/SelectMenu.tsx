import { CaretDown } from '@phosphor-icons/react';
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { focusables, moveFocus } from './focusHold';
import { useKeepInside } from './keepInside';
import { listenWhileOpen } from './outsideListeners';
import type { SelectOption } from './types';
import { windowRect } from './windowRect';
import { interfaceZoom } from './zoom';

export interface SelectMenuProps {
  value: string;
  options: readonly SelectOption[];
  onChange: (value: string) => void;
  ariaLabel: string;
}

interface ListPlace {
  left: number;
  top: number;
  minWidth: number;
}

export function selectedLabel(value: string, options: readonly SelectOption[]): string {
  return (options.find((o) => o.value === value) ?? options[0])?.label ?? '';
}

/** A drop-down choice; the chosen value is the caller's. */
export function SelectMenu({ value, options, onChange, ariaLabel }: SelectMenuProps) {
  const [place, setPlace] = useState<ListPlace | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const open = place !== null;
  // Placed under its button; a long list near the bottom or a long label moves back inside the window.
  const shift = useKeepInside(list, place);

  // The open list takes the focus on its chosen option; closed, the focus is back on the button.
  useEffect(() => {
    if (!open) return;
    const options = list.current ? focusables(list.current) : [];
    (options.find((o) => o.getAttribute('aria-selected') === 'true') ?? options[0])?.focus({ preventScroll: true });
    return () => {
      if (!document.activeElement || document.activeElement === document.body) button.current?.focus({ preventScroll: true });
    };
  }, [open]);

  useEffect(() => {
    if (!open) return;
    const close = () => setPlace(null);
    // Heard on the way down: a dialog that keeps its clicks to itself must not keep the list open.
    // Clicks on the list and its button are theirs to handle.
    const outside = (e: Event) => {
      const target = e.target as Node;
      if (!list.current?.contains(target) && !button.current?.contains(target)) close();
    };
    return listenWhileOpen(window, close, [
      ['click', outside, true],
      // Any scroll around the list moves its button away from it; the list's own scroll does not.
      ['scroll', (e) => !list.current?.contains(e.target as Node) && close(), true],
    ]);
  }, [open]);

  const toggle = () => {
    if (open || !button.current) {
      setPlace(null);
      return;
    }
    const r = windowRect(button.current);
    const zoom = interfaceZoom();
    setPlace({ left: r.left / zoom, top: (r.bottom + 4) / zoom, minWidth: r.width / zoom });
  };

  const closeToButton = () => {
    setPlace(null);
    button.current?.focus({ preventScroll: true });
  };

  /** Arrow keys open the closed list; in the open one they move, Home and End go to its ends, Tab leaves it. */
  const onButtonKey = (e: KeyboardEvent) => {
    if (open || (e.key !== 'ArrowDown' && e.key !== 'ArrowUp')) return;
    e.preventDefault();
    toggle();
  };
  const onListKey = (e: KeyboardEvent<HTMLDivElement>) => {
    const options = focusables(e.currentTarget);
    const steps: Record<string, () => void> = {
      ArrowDown: () => moveFocus(options, 1),
      ArrowUp: () => moveFocus(options, -1),
      Home: () => options[0]?.focus(),
      End: () => options.at(-1)?.focus(),
      Tab: closeToButton,
      Escape: closeToButton,
    };
    const step = steps[e.key];
    if (!step) return;
    e.preventDefault();
    step();
  };

  const choose = (v: string) => {
    onChange(v);
    closeToButton();
  };

  return (
    <div className="select">
      <button
        ref={button}
        type="button"
        className={open ? 'select-btn open' : 'select-btn'}
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-label={ariaLabel}
        onClick={toggle}
        onKeyDown={onButtonKey}
      >
        <span>{selectedLabel(value, options)}</span>
        <CaretDown weight="bold" className="icon" />
      </button>
      {place ? (
        <div ref={list} className="menu ctx select-menu" role="listbox" style={{ ...place, left: place.left + shift.dx, top: place.top + shift.dy }} aria-label={ariaLabel} onKeyDown={onListKey} onClick={(e) => e.stopPropagation()}>
          {options.map((o) => (
            <button
              key={o.value}
              type="button"
              role="option"
              aria-selected={o.value === value}
              className={o.value === value ? 'on' : undefined}
              onClick={() => choose(o.value)}
            >
              {o.label}
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}
