import { act, cleanup, fireEvent } from '@testing-library/react';
import { render } from '../testRender';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { textsFor } from '../../i18n';
import type { ChatMessage } from '../../room/chat/messages';
import type { PeerRow } from '../../room/peers/peerRows';
import type { OutgoingFile, SendFileResult } from '../../room/chat/roomChat';
import { ChatPanel, insertAt, type ChatRoom } from './ChatPanel';

afterEach(cleanup);
const t = textsFor('en');

/** A room whose file sends finish when the test says so. */
function fakeRoom(canChat = true, sendChat: (text: string) => Promise<void> = async () => {}) {
  const sends: Array<{ name: string; finish: (r: SendFileResult) => void }> = [];
  const room: ChatRoom = {
    messages: [] as ChatMessage[],
    encrypted: true,
    peers: [{ identity: 'me', isLocal: true, canChat } as PeerRow],
    sendChat: vi.fn(sendChat),
    sendFile: (file: OutgoingFile) => new Promise<SendFileResult>((finish) => sends.push({ name: file.name, finish })),
    loadFile: vi.fn(async () => {}),
  };
  return { room, sends };
}

function mount(room: ChatRoom) {
  const toasts: string[] = [];
  const view = render(
    <div className="shell">
      <ChatPanel room={room} onToast={(x) => toasts.push(x)} />
    </div>,
  );
  const input = view.getByPlaceholderText(/./) as HTMLInputElement;
  const send = view.getByRole('button', { name: 'Send' }) as HTMLButtonElement;
  const panel = view.container.querySelector('.chat') as HTMLElement;
  return { view, toasts, input, send, panel };
}

const files = (...names: string[]) => names.map((n) => new File(['x'], n));
const settle = () => act(() => new Promise<void>((r) => setTimeout(r, 0)));

describe('the chat panel', () => {
  it('sends the text as typed, empties the input, and gives the text back with a notice when it did not go out', async () => {
    let fail: (e: Error) => void = () => {};
    const { room } = fakeRoom(true, () => new Promise((_, reject) => (fail = reject)));
    const p = mount(room);
    expect(p.send.disabled).toBe(true);
    fireEvent.change(p.input, { target: { value: '  see you at nine ' } });
    fireEvent.submit(p.input.form!);
    expect(p.input.value).toBe('');
    expect(room.sendChat).toHaveBeenCalledWith('  see you at nine ');
    await act(async () => fail(new Error('not connected')));
    expect([p.input.value, p.toasts]).toEqual(['  see you at nine ', [t.errNetwork]]);
  });

  it('keeps what was typed since when a send fails', async () => {
    let fail: (e: Error) => void = () => {};
    const { room } = fakeRoom(true, () => new Promise((_, reject) => (fail = reject)));
    const p = mount(room);
    fireEvent.change(p.input, { target: { value: 'first' } });
    fireEvent.submit(p.input.form!);
    fireEvent.change(p.input, { target: { value: 'second' } });
    await act(async () => fail(new Error('gone')));
    expect(p.input.value).toBe('second');
  });

  it('when blocked turns the input and send off, yet takes files', async () => {
    const { room, sends } = fakeRoom(false);
    const p = mount(room);
    expect([p.input.disabled, p.input.placeholder, p.send.disabled, p.input.maxLength]).toEqual([true, t.chatBlocked, true, 1000]);
    fireEvent.drop(p.panel, { dataTransfer: { files: files('a.txt') } });
    expect(sends.map((s) => s.name)).toEqual(['a.txt']);
  });

  it('sends the files of a drop one after another, tells of one too big, and runs a second drop beside the first', async () => {
    const { room, sends } = fakeRoom();
    const p = mount(room);
    fireEvent.drop(p.panel, { dataTransfer: { files: files('1', '2', '3') } });
    fireEvent.paste(p.input, { clipboardData: { files: files('pasted') } });
    expect(sends.map((s) => s.name)).toEqual(['1', 'pasted']);
    await act(async () => sends[0]!.finish('too_big'));
    expect([sends.map((s) => s.name), p.toasts]).toEqual([['1', 'pasted', '2'], [t.fileTooBig]]);
    await act(async () => sends[2]!.finish('failed'));
    await act(async () => sends[3]!.finish('ok'));
    expect([sends.map((s) => s.name), p.toasts]).toEqual([['1', 'pasted', '2', '3'], [t.fileTooBig]]);
  });

  it('clears the chooser after a pick and takes a paste without files as text', () => {
    const { room, sends } = fakeRoom();
    const p = mount(room);
    const chooser = p.view.container.querySelector('input[type=file]') as HTMLInputElement;
    expect(chooser.multiple).toBe(true);
    Object.defineProperty(chooser, 'files', { value: files('c1', 'c2'), configurable: true });
    const cleared = vi.spyOn(chooser, 'value', 'set');
    fireEvent.change(chooser);
    expect([sends.map((s) => s.name), cleared.mock.calls]).toEqual([['c1'], [['']]]);
    const paste = fireEvent.paste(p.input, { clipboardData: { files: [] } });
    expect(paste).toBe(true);
  });

  it('keeps the drop zone while the drag moves over children, and clears it on leaving', () => {
    const { room } = fakeRoom();
    const p = mount(room);
    const child = p.input;
    fireEvent.dragEnter(p.panel);
    fireEvent.dragOver(p.panel);
    fireEvent.dragEnter(child);
    fireEvent.dragLeave(p.panel);
    fireEvent.dragOver(child);
    expect([p.panel.className, !!p.view.container.querySelector('.dropzone')]).toEqual(['chat drag', true]);
    fireEvent.dragLeave(child);
    expect([p.panel.className, p.view.container.querySelector('.dropzone')]).toEqual(['chat', null]);
  });

  it('puts a picked emoji at the selection, the caret after it, and the picker stays open', async () => {
    const { room } = fakeRoom();
    const p = mount(room);
    fireEvent.change(p.input, { target: { value: 'ab' } });
    p.input.setSelectionRange(1, 2);
    fireEvent.click(p.view.getByTitle('Emoji'));
    fireEvent.click(p.view.getByText('😂'));
    await act(() => new Promise<void>((r) => requestAnimationFrame(() => r())));
    expect([p.input.value, p.input.selectionStart, p.input.selectionEnd, document.activeElement]).toEqual(['a😂', 3, 3, p.input]);
    expect(p.view.container.querySelector('.emoji-picker')).not.toBeNull();
    fireEvent.click(p.view.getByTitle('Emoji'));
    expect(p.view.container.querySelector('.emoji-picker')).toBeNull();
    await settle();
  });

  it('draws only the new line when one comes into a log of 500, and no line when the room screen draws for other news', () => {
    const { room } = fakeRoom();
    const at = new Date(2026, 0, 2, 9, 30).getTime();
    const lines = (n: number): ChatMessage[] =>
      Array.from({ length: n }, (_, i) => ({ id: `m${i}`, key: `bo:m${i}`, name: 'bo', text: `line ${i}`, ts: at + i * 60_000, own: false, system: false }));
    const old = lines(500);
    // The room screen hands on the shell's one toast function.
    const onToast = () => {};
    const panel = (messages: ChatMessage[], peers = room.peers) => <ChatPanel room={{ ...room, messages, peers }} onToast={onToast} />;
    const view = render(panel(old));
    // Writing a line's time, either way it may be made (the formatter's format is a getter).
    const formats = vi.spyOn(Intl.DateTimeFormat.prototype as unknown as { format: unknown }, 'format', 'get');
    const locales = vi.spyOn(Date.prototype, 'toLocaleTimeString');
    const draw = (messages: ChatMessage[], peers = room.peers) => view.rerender(panel(messages, peers));
    draw(old, [...room.peers]);
    expect([formats.mock.calls.length, locales.mock.calls.length]).toEqual([0, 0]);
    const grown = [...old, ...lines(501).slice(500)];
    draw(grown);
    expect([formats.mock.calls.length, locales.mock.calls.length]).toEqual([1, 0]);
    expect(view.container.querySelectorAll('.log .msg')).toHaveLength(501);
    expect([...view.container.querySelectorAll('.log .msg')].at(-1)?.textContent).toContain('line 500');
  });

  it.each([
    ['', '😀', null, null, '😀', 2],
    ['hello', '👍', 5, 5, 'hello👍', 7],
    ['hello', '👍', 0, 0, '👍hello', 2],
    ['hello', '👍', 1, 4, 'h👍o', 3],
  ])('%j with %s at %j..%j gives %j, caret %i', (text, emoji, start, end, result, caret) => {
    expect(insertAt(text, emoji, start, end)).toEqual({ text: result, caret });
  });
});
