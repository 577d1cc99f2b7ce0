import { describe, expect, it } from 'vitest';
import { guardDocument, isSuppressedKey, keepsOwnMenu } from './documentGuards';
import { contentScreen, topBarView, type ScreenInputs } from './viewRules';

describe('the content screen', () => {
  const base: ScreenInputs = { view: 'home', partner: null, friendIds: new Set(['f1']), signedIn: true, inRoom: false };
  it.each<[string, Partial<ScreenInputs>, string]>([
    ['home', {}, 'home'],
    ['a conversation with a friend', { view: 'dm', partner: 'f1' }, 'dm'],
    ['a conversation with someone not in the list', { view: 'dm', partner: 'x' }, 'home'],
    ['a conversation while signed out', { view: 'dm', partner: 'f1', signedIn: false }, 'home'],
    ['a conversation without a partner, in a room', { view: 'dm', inRoom: true }, 'home'],
    ['the room while in one', { view: 'room', inRoom: true }, 'room'],
    ['the room view without a room', { view: 'room' }, 'home'],
    ['home while in a room', { inRoom: true }, 'home'],
  ])('%s', (_, change, screen) => {
    expect(contentScreen({ ...base, ...change })).toBe(screen);
  });

  it('marks home in the top bar for a room view without a room', () => {
    expect([topBarView('room', false), topBarView('room', true), topBarView('dm', false)]).toEqual(['home', 'room', 'dm']);
  });
});

describe('the suppressed keys and the context menu', () => {
  it.each<[string, Partial<KeyboardEvent>, boolean]>([
    ['F5', { key: 'F5' }, true],
    ['F3', { key: 'F3' }, true],
    ['F7', { key: 'F7' }, true],
    ['Ctrl+R', { key: 'r', ctrlKey: true }, true],
    ['Ctrl+Shift+R', { key: 'R', ctrlKey: true }, true],
    ['Meta+P', { key: 'p', metaKey: true }, true],
    ['Ctrl+U', { key: 'u', ctrlKey: true }, true],
    ['Ctrl+J', { key: 'j', ctrlKey: true }, true],
    ['R alone', { key: 'r' }, false],
    ['Ctrl+C', { key: 'c', ctrlKey: true }, false],
    ['F8', { key: 'F8' }, false],
  ])('%s', (_, event, suppressed) => {
    expect(isSuppressedKey({ key: '', ctrlKey: false, metaKey: false, ...event })).toBe(suppressed);
  });

  it('keeps the webview menu only in fields, editable text and chat lines', () => {
    document.body.innerHTML = `<input id="i"><textarea id="ta"></textarea><div contenteditable id="ce"><b id="ceb">x</b></div>
      <div class="msg"><span id="line">hi</span></div><div class="dm-bubble" id="bubble">yo</div><p id="p">text</p>`;
    const at = (id: string) => document.getElementById(id);
    expect(['i', 'ta', 'ceb', 'line', 'bubble', 'p'].map((id) => keepsOwnMenu(at(id)))).toEqual([true, true, true, true, false, false]);
    expect(keepsOwnMenu(null)).toBe(false);
  });

  it('cancels only the default, lets other listeners hear the key, and goes when removed', () => {
    const remove = guardDocument(document);
    const heard: string[] = [];
    const listener = (e: KeyboardEvent) => heard.push(e.key);
    window.addEventListener('keydown', listener);
    const press = (key: string) => {
      const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
      document.body.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect([press('F5'), press('a')]).toEqual([true, false]);
    remove();
    expect(press('F5')).toBe(false);
    expect(heard).toEqual(['F5', 'a', 'F5']);
    window.removeEventListener('keydown', listener);
  });
});
