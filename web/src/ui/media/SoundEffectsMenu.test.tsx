import { act, cleanup, fireEvent } from '@testing-library/react';
import { render } from '../testRender';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { textsFor } from '../../i18n';
import { SoundEffectsMenu, type EffectsRoom } from './SoundEffectsMenu';
import { testEffects } from './testEffects';

afterEach(cleanup);
const t = textsFor('en');

function mount(myRole: EffectsRoom['myRole'], roomClips: Array<{ id: string; label: string }>, upload: (label: string) => Promise<string | null> = async () => null) {
  const toasts: string[] = [];
  const room = {
    myRole,
    playEffect: vi.fn(async () => {}),
    uploadSfx: vi.fn((_file: unknown, label: string) => upload(label)),
    deleteSfx: vi.fn(async () => 'forbidden' as string | null),
  };
  const view = render(<SoundEffectsMenu room={room} onToast={(x) => toasts.push(x)} effects={testEffects(roomClips)} />);
  const open = () => fireEvent.click(view.getByTitle(t.effects));
  const panel = () => view.container.querySelector('.effects-panel');
  const chooser = () => view.container.querySelector('input[type=file]') as HTMLInputElement | null;
  const choose = (file: File) => {
    Object.defineProperty(chooser()!, 'files', { value: [file], configurable: true });
    fireEvent.change(chooser()!);
  };
  return { view, room, toasts, open, panel, chooser, choose };
}

const sized = (name: string, size: number) => new File([new Uint8Array(size)], name, { type: 'audio/mpeg' });

describe('the effects menu', () => {
  it('shows a member the clips to play and the note for a room without clips', () => {
    const m = mount('member', []);
    m.open();
    const panel = m.panel()!;
    expect([...panel.children].map((c) => `${c.className}:${c.textContent}`)).toEqual([
      'btn sm:Ding', 'btn sm:Boop', `effects-divider:${t.roomEffects}`, `effects-note:${t.roomEffectsEmpty}`,
    ]);
    fireEvent.click(m.view.getByText('Boop'));
    expect(m.room.playEffect).toHaveBeenCalledWith('boop');
    expect(m.chooser()).toBeNull();
    cleanup();
    const withClips = mount('member', [{ id: 'r1', label: 'Horn' }]);
    withClips.open();
    expect([withClips.view.container.querySelector('.effects-note')?.textContent, withClips.view.container.querySelector('.clip-del')]).toEqual(['', null]);
  });

  it('gives staff the removal of room clips, telling of a refusal, and the upload of MP3 files', async () => {
    const m = mount('admin', [{ id: 'r1', label: 'Horn' }]);
    m.open();
    fireEvent.click(m.view.getByTitle(t.deleteEffect));
    await vi.waitFor(() => expect(m.toasts).toEqual([t.errNetwork]));
    expect(m.room.deleteSfx).toHaveBeenCalledWith('r1');
    expect([m.chooser()?.accept, m.view.getByText(`+ ${t.uploadEffect}`).className]).toEqual(['audio/mpeg,.mp3', 'btn sm upload']);
  });

  it('refuses a clip over 1,000,000 bytes without a request, and labels and sends one at the limit', async () => {
    let finish: (code: string | null) => void = () => {};
    const m = mount('owner', [], () => new Promise((r) => (finish = r)));
    m.open();
    m.choose(sized('huge.mp3', 1_000_001));
    expect([m.toasts, m.room.uploadSfx.mock.calls.length]).toEqual([[t.errTooBig], 0]);
    m.choose(sized('my_best-clip.mp3', 1_000_000));
    expect(m.room.uploadSfx.mock.calls[0]![1]).toBe('my best clip');
    const button = m.view.getByText('…') as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    await act(async () => finish('sfx_limit'));
    expect([m.toasts, m.view.getByText(`+ ${t.uploadEffect}`).hasAttribute('disabled')]).toEqual([[t.errTooBig, t.errSfxLimit], false]);
  });

  it('closes on a click outside or Escape, not on one inside', () => {
    const m = mount('member', []);
    m.open();
    fireEvent.click(m.view.getByText('Ding'));
    expect(m.panel()).not.toBeNull();
    fireEvent.click(document.body);
    expect(m.panel()).toBeNull();
    m.open();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(m.panel()).toBeNull();
  });
});
