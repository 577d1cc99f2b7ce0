import { cleanup, fireEvent, screen } from '@testing-library/react';
import { render } from '../testRender';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { textsFor } from '../../i18n';
import { ConfirmDialog } from './ConfirmDialog';
import type { Confirmation } from './types';

afterEach(cleanup);

/** An owner that holds one confirmation and drops it on close, as the shell does. */
function mount(danger?: boolean) {
  const log: string[] = [];
  const state: Confirmation = { text: 'Leave the room?', yes: 'Leave', danger, onYes: () => log.push('yes') };
  function Owner() {
    const [held, setHeld] = useState<Confirmation | null>(state);
    return held ? <ConfirmDialog state={held} onClose={() => (log.push('close'), setHeld(null))} /> : null;
  }
  render(<Owner />, { texts: textsFor('tr') });
  return { log, shown: () => document.querySelector('.modal.confirm') !== null };
}

describe('the confirmation dialog', () => {
  it('asks the question with Cancel and a focused confirming button of its kind', () => {
    for (const [danger, kind] of [[true, 'btn danger'], [false, 'btn primary'], [undefined, 'btn primary']] as const) {
      mount(danger);
      const buttons = [...document.querySelectorAll('.modal-backdrop > .modal.confirm > .modal-actions > button')];
      expect(document.querySelector('.modal.confirm > p')?.textContent).toBe('Leave the room?');
      expect(buttons.map((b) => [b.className, b.textContent])).toEqual([['btn', 'İptal'], [kind, 'Leave']]);
      expect(document.activeElement).toBe(buttons[1]);
      cleanup();
    }
  });

  it.each([
    ['a click on the confirming button', () => fireEvent.click(screen.getByText('Leave')), ['yes', 'close']],
    ['Enter', () => fireEvent.keyDown(window, { key: 'Enter' }), ['yes', 'close']],
    ['Enter while Cancel has the focus', () => fireEvent.keyDown(screen.getByText('İptal'), { key: 'Enter' }), ['yes', 'close']],
    ['Escape', () => fireEvent.keyDown(window, { key: 'Escape' }), ['close']],
    ['Cancel', () => fireEvent.click(screen.getByText('İptal')), ['close']],
    ['a click on the backdrop', () => fireEvent.click(document.querySelector('.modal-backdrop')!), ['close']],
  ])('%s', (_, act, expected) => {
    const { log, shown } = mount();
    act();
    expect(log).toEqual(expected);
    expect(shown()).toBe(false);
  });

  it('stays open for a click inside and other keys', () => {
    const { log, shown } = mount();
    fireEvent.click(document.querySelector('.modal.confirm > p')!);
    fireEvent.keyDown(window, { key: 'a' });
    expect([log, shown()]).toEqual([[], true]);
  });

  it('confirms once, however the press reaches it', () => {
    const log: string[] = [];
    const state: Confirmation = { text: 'Delete?', yes: 'Delete', onYes: () => log.push('yes') };
    // An owner slow to drop the dialog: the key listener and the button both still see it.
    render(<ConfirmDialog state={state} onClose={() => log.push('close')} />);
    fireEvent.keyDown(window, { key: 'Enter' });
    fireEvent.click(screen.getByText('Delete'));
    fireEvent.keyDown(window, { key: 'Enter' });
    expect(log.filter((l) => l === 'yes')).toEqual(['yes']);
  });

  it('keeps Enter from also clicking the focused button', () => {
    mount();
    const press = new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true });
    document.activeElement!.dispatchEvent(press);
    expect(press.defaultPrevented).toBe(true);
  });
});
