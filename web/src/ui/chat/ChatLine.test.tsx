import { cleanup, fireEvent } from '@testing-library/react';
import { render } from '../testRender';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ChatMessage } from '../../room/chat/messages';
import { ChatLine } from './ChatLine';

afterEach(cleanup);
const base: ChatMessage = { id: 'm1', key: 'line-m1', name: 'ada', text: '', ts: new Date(2026, 0, 2, 9, 30).getTime(), own: false, system: false };

function mount(m: ChatMessage, save = vi.fn(async () => 'saved')) {
  const seen = { toasts: [] as string[], opened: [] as string[], loads: [] as string[] };
  const view = render(
    <ChatLine m={m} save={save} onToast={(x) => seen.toasts.push(x)} onOpen={(u) => seen.opened.push(u)} onLoad={(id) => seen.loads.push(id)} />,
  );
  return { ...seen, view, line: view.container.firstElementChild as HTMLElement, save };
}

describe('a chat line', () => {
  it.each([
    [{ ...base, system: true, name: '', text: 'bo ·sfx Air horn' }, 'msg sys', /^bo 🔊 Air horn \S/],
    [{ ...base, system: true, name: '', text: '📌 ·motd Raid at nine' }, 'msg sys', /^📌 Raid at nine \S/],
    [{ ...base, text: 'hello there' }, 'msg', /^ada :hello there\S/],
    [{ ...base, progress: 0.426 }, 'msg', /^ada : Sending… 43%$/],
  ])('%j draws %j as %s', (m, className, text) => {
    const { line } = mount(m);
    expect(line.className).toBe(className);
    expect(line.textContent).toMatch(text);
  });

  it('shows a peer\'s markup as text, in the name, the message and a file name', () => {
    const markup = '<img src=x onerror="window.hit=1">';
    const { view } = mount({ ...base, name: markup, text: markup });
    expect(view.container.querySelector('img')).toBeNull();
    expect(view.container.textContent).toContain(`${markup} :${markup}`);
    cleanup();
    const file = mount({ ...base, name: markup, file: { name: markup, mime: 'text/html', size: 10 } });
    expect(file.view.container.querySelector('img')).toBeNull();
    expect(file.view.container.querySelector('.fname')?.textContent).toBe(markup);
  });

  it('fetches a small stored picture once by itself, and a large one only on a click', () => {
    const small = { ...base, file: { name: 'a.png', mime: 'image/png', size: 3_145_728 } };
    const first = mount(small);
    first.view.rerender(<ChatLine m={{ ...small }} onToast={() => {}} onOpen={() => {}} onLoad={(id) => first.loads.push(id)} />);
    expect(first.loads).toEqual(['line-m1']);
    cleanup();
    const large = mount({ ...base, file: { name: 'b.png', mime: 'image/png', size: 3_145_729 } });
    expect(large.loads).toEqual([]);
    const link = large.view.getByRole('button');
    expect([link.textContent, large.view.container.querySelector('.fsize')?.textContent]).toEqual(['Load', '3.0 MB']);
    fireEvent.click(link);
    expect(large.loads).toEqual(['line-m1']);
  });

  it('draws a loading file with a waiting link, a held picture inline, and saves it with a toast', async () => {
    const loading = mount({ ...base, file: { name: 'c.pdf', mime: 'application/pdf', size: 5, loading: true } });
    expect([loading.view.getByRole('button').textContent, (loading.view.getByRole('button') as HTMLButtonElement).disabled]).toEqual(['…', true]);
    cleanup();
    const bytes = new Uint8Array([1, 2, 3]);
    const held = mount({ ...base, progress: 0.5, file: { name: 'p.png', mime: 'image/png', size: 3, bytes, url: 'blob:p' } });
    const img = held.view.container.querySelector('img.chat-img') as HTMLImageElement;
    expect([img.alt, held.line.textContent]).toEqual(['p.png', expect.stringContaining('Sending… 50%')]);
    fireEvent.click(img);
    expect(held.opened).toEqual(['blob:p']);
    fireEvent.click(held.view.getByRole('button', { name: 'Save' }));
    await vi.waitFor(() => expect(held.toasts).toEqual(['Saved.']));
    expect(held.save).toHaveBeenCalledWith('p.png', bytes, 'image/png');
  });

  it('a failed save is written to the console only', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const failed = mount({ ...base, file: { name: 'x.bin', mime: 'application/octet-stream', size: 1, bytes: new Uint8Array(1) } }, vi.fn(async () => {
      throw new Error('disk full');
    }));
    fireEvent.click(failed.view.getByRole('button', { name: 'Save' }));
    await vi.waitFor(() => expect(error).toHaveBeenCalled());
    expect(failed.toasts).toEqual([]);
    error.mockRestore();
  });
});
