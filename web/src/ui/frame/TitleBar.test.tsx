import { act, cleanup, fireEvent, waitFor } from '@testing-library/react';
import { render } from '../testRender';
import { afterEach, describe, expect, it } from 'vitest';
import { deferred, fakeBridge, PATIENT } from '../../desktop/testBridge';
import { RESIZED_EVENT } from '../../desktop/window';
import { TitleBar } from './TitleBar';

afterEach(cleanup);

const texts = { close: 'Close', minimize: 'Minimise', maximize: 'Maximise' };
const marked = () => document.documentElement.classList.contains('has-titlebar');
const button = (label: string) => document.querySelector(`.tb-btn[aria-label="${label}"]`)!;

function mount() {
  const fake = fakeBridge();
  let maximized = false;
  fake.on('plugin:window|is_maximized', () => maximized);
  const view = render(<TitleBar {...texts} bridge={fake.bridge} />);
  return { fake, view, setMaximized: (m: boolean) => (maximized = m) };
}

describe('the title bar', () => {
  it('is absent without the shell, and leaves the page unmarked', () => {
    render(<TitleBar {...texts} bridge={null} />);
    expect([document.querySelector('.titlebar'), marked()]).toEqual([null, false]);
  });

  it('draws the mascot, the name and the three buttons, and marks the page while mounted', async () => {
    const { fake, view } = mount();
    const bar = document.querySelector('.titlebar')!;
    expect([...bar.children].map((c) => c.className)).toEqual(['tb-logo', 'tb-name', 'tb-btns']);
    expect(bar.querySelector('.tb-name')!.textContent).toBe('Parlune');
    expect([...bar.querySelectorAll('.tb-btns > button')].map((b) => [b.className, b.getAttribute('title')])).toEqual([
      ['tb-btn', 'Minimise'],
      ['tb-btn', 'Maximise'],
      ['tb-btn close', 'Close'],
    ]);
    expect(marked()).toBe(true);
    await waitFor(() => expect(fake.listenerCount(RESIZED_EVENT)).toBe(1), PATIENT);
    view.unmount();
    expect(marked()).toBe(false);
    await waitFor(() => expect([fake.listenerCount(RESIZED_EVENT), fake.openChannels()]).toEqual([0, 0]), PATIENT);
  });

  it('shows the restore glyph after the resize that maximised the window, and takes it away after the next', async () => {
    const { fake, setMaximized } = mount();
    await waitFor(() => expect(fake.listenerCount(RESIZED_EVENT)).toBe(1), PATIENT);
    expect(document.querySelector('.tb-restore')).toBeNull();
    setMaximized(true);
    act(() => fake.emit(RESIZED_EVENT, { width: 1920, height: 1080 }));
    await waitFor(() => expect(document.querySelector('.tb-restore')).not.toBeNull(), PATIENT);
    expect(button('Maximise').getAttribute('title')).toBe('Maximise');
    setMaximized(false);
    act(() => fake.emit(RESIZED_EVENT, { width: 1280, height: 820 }));
    await waitFor(() => expect(document.querySelector('.tb-restore')).toBeNull(), PATIENT);
  });

  it('sends each window operation once, from the buttons, the press and the double click on the bar', () => {
    const cases: Array<[string, () => void, string[]]> = [
      ['minimise', () => fireEvent.click(button('Minimise')), ['plugin:window|minimize']],
      ['maximise', () => fireEvent.click(button('Maximise')), ['plugin:window|toggle_maximize']],
      ['close', () => fireEvent.click(button('Close')), ['plugin:window|close']],
      ['left press on the bar', () => fireEvent.mouseDown(document.querySelector('.titlebar')!, { button: 0 }), ['plugin:window|start_dragging']],
      ['left press on the name', () => fireEvent.mouseDown(document.querySelector('.tb-name')!, { button: 0 }), ['plugin:window|start_dragging']],
      ['right press on the bar', () => fireEvent.mouseDown(document.querySelector('.titlebar')!, { button: 2 }), []],
      ['press on a button', () => fireEvent.mouseDown(button('Close'), { button: 0 }), []],
      ['double click on the bar', () => fireEvent.doubleClick(document.querySelector('.tb-logo')!), ['plugin:window|toggle_maximize']],
      ['double click on a button', () => fireEvent.doubleClick(button('Minimise')), []],
    ];
    for (const [name, act, sent] of cases) {
      const { fake } = mount();
      const before = fake.names().length;
      act();
      expect(fake.names().slice(before), name).toEqual(sent);
      cleanup();
    }
  });

  it('ends a subscription that is made only after it unmounted', async () => {
    const fake = fakeBridge();
    const subscribed = deferred<number>();
    fake.on('plugin:event|listen', () => subscribed.promise);
    fake.on('plugin:window|is_maximized', () => false);
    const view = render(<TitleBar {...texts} bridge={fake.bridge} />);
    view.unmount();
    subscribed.resolve(7);
    await waitFor(() => expect(fake.count('plugin:event|unlisten')).toBe(1), PATIENT);
    expect([fake.commands.find(([c]) => c === 'plugin:event|unlisten')![1].eventId, fake.openChannels()]).toEqual([7, 0]);
  });
});
