import { cleanup, fireEvent } from '@testing-library/react';
import { render } from '../testRender';
import { afterEach, describe, expect, it } from 'vitest';
import type { KeyValueStore } from '../../api/storage';
import { RECENT_EMOJI_KEY } from '../../api/storageKeys';
import { EmojiPicker } from './EmojiPicker';

afterEach(cleanup);

function mount(stored: string | null) {
  const data = new Map<string, string>(stored === null ? [] : [[RECENT_EMOJI_KEY, stored]]);
  const store: KeyValueStore = { getItem: (k) => data.get(k) ?? null, setItem: (k, v) => void data.set(k, v), removeItem: () => {} };
  const seen = { picks: [] as string[], closes: 0 };
  const view = render(
    <div className="emoji-anchor">
      <button type="button" id="toggle">toggle</button>
      <EmojiPicker store={store} onPick={(e) => seen.picks.push(e)} onClose={() => seen.closes++} />
    </div>,
  );
  const tabs = () => [...view.container.querySelectorAll('.emoji-tabs button')].map((b) => `${b.textContent}${b.className === 'on' ? '*' : ''}`);
  const grid = () => [...view.container.querySelectorAll('.emoji-grid button')].map((b) => b.textContent);
  const stored_ = () => JSON.parse(data.get(RECENT_EMOJI_KEY) ?? 'null') as string[] | null;
  return { view, seen, tabs, grid, stored: stored_ };
}

describe('the emoji picker', () => {
  it('opens on the smileys with no recent tab while the list is empty, and keeps picks once, newest first', () => {
    const p = mount(null);
    expect(p.tabs()).toEqual(['😀*', '👍', '❤️', '🐱', '✅']);
    expect(p.grid()).toHaveLength(92);
    fireEvent.click(p.view.getByText('😂'));
    fireEvent.click(p.view.getByText('😎'));
    fireEvent.click(p.view.getByText('😂'));
    expect([p.seen.picks, p.stored()]).toEqual([['😂', '😎', '😂'], ['😂', '😎']]);
    expect(p.tabs()[0]).toBe('🕘');
  });

  it('with a recent list opens on the smileys, the recent tab first, which shows the list', () => {
    const p = mount('["🔥","👍"]');
    expect(p.tabs()).toEqual(['🕘', '😀*', '👍', '❤️', '🐱', '✅']);
    fireEvent.click(p.view.getByTitle('Recent'));
    expect([p.tabs()[0], p.grid()]).toEqual(['🕘*', ['🔥', '👍']]);
  });

  it.each(['[{"a":1}]', '{"a":1}', '[[]]', 'garbage', '[1,2]'])('stored %j opens as an empty list', (stored) => {
    const p = mount(stored);
    expect(p.tabs()).toHaveLength(5);
    fireEvent.click(p.view.getByText('😀', { selector: '.emoji-grid button' }));
    expect(p.stored()).toEqual(['😀']);
  });

  it('closes on a press outside or Escape, not on a press inside or on its own button', () => {
    const p = mount(null);
    fireEvent.mouseDown(p.view.getByText('😂'));
    fireEvent.mouseDown(p.view.container.querySelector('#toggle')!);
    expect(p.seen.closes).toBe(0);
    fireEvent.mouseDown(document.body);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(p.seen.closes).toBe(2);
  });
});
