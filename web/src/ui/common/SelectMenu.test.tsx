import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { render } from '../testRender';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SelectMenu, selectedLabel } from './SelectMenu';
import type { SelectOption } from './types';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  document.documentElement.style.removeProperty('--ui-zoom');
});

const options: SelectOption[] = [
  { value: '', label: 'System default' },
  { value: 'usb', label: 'USB headset' },
  { value: 'hdmi', label: 'HDMI' },
];
const nextTask = () => act(() => new Promise<void>((r) => setTimeout(r, 0)));
const list = () => document.querySelector<HTMLElement>('[role="listbox"]');

function mount(start = 'usb') {
  const changes: string[] = [];
  function Owner() {
    const [value, setValue] = useState(start);
    return (
      <div className="scroller">
        <SelectMenu value={value} options={options} ariaLabel="Microphone" onChange={(v) => (changes.push(v), setValue(v))} />
        {/* A dialog keeps its clicks from the backdrop behind it. */}
        <div className="dialog-body" onClick={(e) => e.stopPropagation()}>
          a row of the dialog
        </div>
      </div>
    );
  }
  render(<Owner />);
  return { changes, button: screen.getByRole('button', { name: 'Microphone' }) };
}

describe('the select', () => {
  it.each([
    ['usb', options, 'USB headset'],
    ['gone', options, 'System default'],
    ['', [], ''],
  ])('value %j shows %j', (value, opts, label) => {
    expect(selectedLabel(value, opts)).toBe(label);
  });

  it('opens a list of options under its button, marks the current one, and reports a choice', async () => {
    document.documentElement.style.setProperty('--ui-zoom', '1.5');
    const { changes, button } = mount();
    vi.spyOn(button, 'getBoundingClientRect').mockReturnValue(new DOMRect(900, 300, 330, 53));
    expect([button.getAttribute('aria-haspopup'), button.getAttribute('aria-expanded'), button.className]).toEqual(['listbox', 'false', 'select-btn']);
    fireEvent.click(button);
    expect([button.getAttribute('aria-expanded'), button.className]).toEqual(['true', 'select-btn open']);
    expect(list()!.className).toBe('menu ctx select-menu');
    expect([list()!.style.left, list()!.style.top, list()!.style.minWidth]).toEqual(['600px', '238px', '220px']);
    const shown = screen.getAllByRole('option').map((o) => [o.textContent, o.getAttribute('aria-selected'), o.className]);
    expect(shown).toEqual([['System default', 'false', ''], ['USB headset', 'true', 'on'], ['HDMI', 'false', '']]);
    fireEvent.click(screen.getByRole('option', { name: 'USB headset' }));
    expect(list()).toBeNull();
    fireEvent.click(button);
    fireEvent.click(screen.getByRole('option', { name: 'HDMI' }));
    expect(changes).toEqual(['usb', 'hdmi']);
    expect(button.textContent).toBe('HDMI');
  });

  it('keeps open for the opening click, a click in the list and its own scroll', async () => {
    const { button } = mount();
    fireEvent.click(button);
    await nextTask();
    fireEvent.click(list()!);
    fireEvent.scroll(list()!);
    fireEvent.scroll(screen.getByRole('option', { name: 'HDMI' }));
    expect(list()).not.toBeNull();
  });

  it.each([
    ['its button', () => fireEvent.click(screen.getByRole('button', { name: 'Microphone' }))],
    ['Escape', () => fireEvent.keyDown(window, { key: 'Escape' })],
    ['a resize', () => fireEvent(window, new Event('resize'))],
    ['a click outside', () => fireEvent.click(document.body)],
    ['a click in a dialog that keeps its clicks', () => fireEvent.click(screen.getByText('a row of the dialog'))],
    ['a scroll of the box around it', () => fireEvent.scroll(document.querySelector('.scroller')!)],
    ['a scroll of the document', () => fireEvent.scroll(document)],
  ])('closes on %s', async (_, outside) => {
    const { button } = mount();
    fireEvent.click(button);
    await nextTask();
    act(outside);
    expect(list()).toBeNull();
    expect(button.getAttribute('aria-expanded')).toBe('false');
  });
});
