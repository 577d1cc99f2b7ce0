import { act, cleanup, fireEvent, renderHook, screen } from '@testing-library/react';
import { render } from '../testRender';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ContextMenu } from './ContextMenu';
import type { MenuItem } from './types';
import { useContextMenuState } from './useContextMenuState';
import { toWindowRect } from './windowRect';

const sep: MenuItem = { label: '', sep: true };
const pointer = { clientX: 40, clientY: 30 };
/** A turn of the event loop: the menu's outside listeners start from a 0 ms timer. */
const nextTask = () => act(() => new Promise<void>((r) => setTimeout(r, 0)));

function Owner({ items, title }: { items: MenuItem[]; title?: string }) {
  const menu = useContextMenuState();
  return (
    <>
      <button type="button" onClick={(e) => menu.open(e, items, title)}>
        open
      </button>
      <ContextMenu menu={menu.menu} onClose={menu.close} />
    </>
  );
}

const box = () => document.querySelector('.menu.ctx');

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('the context menu state', () => {
  it('opens at a pointer, or under an anchor right edge; never for separators only', () => {
    const { result } = renderHook(() => useContextMenuState());
    const items = [{ label: 'a' }];
    act(() => result.current.open(pointer, items, 'T'));
    expect(result.current.menu).toEqual({ x: 40, y: 30, items, title: 'T' });
    act(() => result.current.open(toWindowRect({ left: 10, top: 20, width: 90, height: 30 }, 1, true), items));
    expect(result.current.menu).toEqual({ x: 100, y: 54, items, title: undefined });
    act(() => result.current.close());
    for (const none of [[], [sep], [sep, sep]]) {
      act(() => result.current.open(pointer, none));
      expect(result.current.menu).toBeNull();
    }
  });

  it.each([
    ['Escape', () => fireEvent.keyDown(window, { key: 'Escape' })],
    ['a resize', () => fireEvent(window, new Event('resize'))],
    ['a click outside', () => fireEvent.click(document.body)],
    ['a context-menu request outside', () => fireEvent.contextMenu(document.body)],
  ])('closes on %s, but not on the event that opened it', async (_, outside) => {
    render(<Owner items={[{ label: 'a' }]} />);
    fireEvent.click(screen.getByText('open'));
    expect(box()).not.toBeNull();
    await nextTask();
    fireEvent.keyDown(window, { key: 'Enter' });
    expect(box()).not.toBeNull();
    act(outside);
    expect(box()).toBeNull();
  });

  it('stops listening once closed or replaced', async () => {
    const add = vi.spyOn(window, 'addEventListener');
    const remove = vi.spyOn(window, 'removeEventListener');
    const { result, unmount } = renderHook(() => useContextMenuState());
    act(() => result.current.open(pointer, [{ label: 'a' }]));
    await nextTask();
    act(() => result.current.open(pointer, [{ label: 'b' }]));
    act(() => result.current.close());
    unmount();
    const types = (spy: typeof add) => spy.mock.calls.map((c) => c[0]).filter((t) => ['keydown', 'resize', 'click', 'contextmenu'].includes(t));
    expect(types(add).sort()).toEqual(['click', 'contextmenu', 'keydown', 'keydown', 'resize', 'resize']);
    expect(types(remove).sort()).toEqual(types(add).sort());
  });
});

describe('the context menu', () => {
  it('draws the title, separators and items with their marks', () => {
    const items = [{ label: 'Message' }, sep, { label: 'Block', danger: true }, { label: 'Invite', disabled: true }];
    render(<ContextMenu menu={{ x: 10, y: 10, items, title: 'Ada' }} onClose={() => {}} />);
    const shape = [...box()!.children].map((el) => [el.tagName, el.className, el.textContent, (el as HTMLButtonElement).disabled ?? false]);
    expect(shape).toEqual([
      ['DIV', 'menu-title ctx-title', 'Ada', false],
      ['BUTTON', '', 'Message', false],
      ['DIV', 'menu-sep', '', false],
      ['BUTTON', 'danger', 'Block', false],
      ['BUTTON', '', 'Invite', true],
    ]);
  });

  it('closes before an item acts; a disabled item does nothing', () => {
    const log: string[] = [];
    const items = [
      { label: 'Go', onClick: () => log.push('go') },
      { label: 'Off', disabled: true, onClick: () => log.push('off') },
    ];
    render(<ContextMenu menu={{ x: 10, y: 10, items }} onClose={() => log.push('close')} />);
    fireEvent.click(screen.getByText('Off'));
    expect(log).toEqual([]);
    fireEvent.click(screen.getByText('Go'));
    expect(log).toEqual(['close', 'go']);
  });

  it('keeps clicks inside from the window, and the webview menu from opening', async () => {
    render(<Owner items={[{ label: 'a', disabled: true }]} />);
    fireEvent.click(screen.getByText('open'));
    await nextTask();
    fireEvent.click(box()!);
    expect(box()).not.toBeNull();
    const request = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    act(() => void box()!.dispatchEvent(request));
    expect(request.defaultPrevented).toBe(true);
  });

  it('moves a menu drawn taller than its estimate back inside the window, and leaves one that fits', () => {
    vi.spyOn(window, 'innerWidth', 'get').mockReturnValue(1920);
    vi.spyOn(window, 'innerHeight', 'get').mockReturnValue(1080);
    // A friend menu's title and items drawn a little taller than 34 px each: 188 px where 172 were estimated.
    const drawn = 188;
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      if (!this.classList.contains('ctx')) return new DOMRect();
      const left = parseFloat(this.style.left);
      const top = parseFloat(this.style.top);
      return new DOMRect(left, top, 200, drawn);
    });
    const items = [{ label: 'Message' }, { label: 'Invite' }, sep, { label: 'Remove', danger: true }];
    const { rerender } = render(<ContextMenu menu={{ x: 1500, y: 1070, items, title: 'Ada' }} onClose={() => {}} />);
    const top = () => parseFloat((box() as HTMLElement).style.top);
    // Estimated 34 × 4 + 12 + 26 = 174: placed at 1080 − 174 − 8, then drawn to end 8 px inside.
    expect(top()).toBe(1080 - 8 - drawn);
    rerender(<ContextMenu menu={{ x: 40, y: 30, items, title: 'Ada' }} onClose={() => {}} />);
    expect(top()).toBe(30);
  });

  it('takes the interface zoom out of its position', () => {
    vi.spyOn(window, 'innerWidth', 'get').mockReturnValue(1280);
    vi.spyOn(window, 'innerHeight', 'get').mockReturnValue(800);
    document.documentElement.style.setProperty('--ui-zoom', '1.5');
    try {
      render(<ContextMenu menu={{ x: 1279, y: 799, items: [{ label: 'a' }, sep, { label: 'b' }], title: 'T' }} onClose={() => {}} />);
      const { left, top } = (box() as HTMLElement).style;
      expect([parseFloat(left), parseFloat(top)]).toEqual([648, 388]);
    } finally {
      document.documentElement.style.removeProperty('--ui-zoom');
    }
  });
});
