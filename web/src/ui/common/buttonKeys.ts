import type { KeyboardEvent } from 'react';

/**
 * The key handler of an element with the role "button": Enter and Space activate it, as they do a
 * button. Keys pressed on a control inside it (a remove button, a field) stay that control's own.
 */
export function buttonKeys(activate: () => void): (e: KeyboardEvent) => void {
  return (e) => {
    if (e.target !== e.currentTarget || (e.key !== 'Enter' && e.key !== ' ')) return;
    // Space would scroll the list the element sits in.
    e.preventDefault();
    activate();
  };
}
