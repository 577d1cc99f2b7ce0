import { cleanup, fireEvent } from '@testing-library/react';
import { render } from '../testRender';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { UpdateState } from '../../desktop/updateService';
import { textsFor } from '../../i18n';
import { UpdateScreen } from './UpdateScreen';

const en = textsFor('en');
const available = { version: '0.2.0', notes: '' };

function show(update: Partial<UpdateState>, texts = en) {
  const install = vi.fn();
  const leave = vi.fn();
  const view = render(<UpdateScreen update={{ available, progress: null, installing: false, error: null, ...update }} install={install} leave={leave} />, { texts });
  const q = (selector: string) => view.container.querySelector<HTMLElement>(selector);
  return {
    install,
    leave,
    buttons: [...view.container.querySelectorAll('button')].map((b) => b.textContent),
    status: q('.update-status')?.textContent,
    bar: q('.update-progress > div')?.style.width,
    button: q('button.btn.primary'),
    q,
  };
}

describe('the update screen', () => {
  afterEach(cleanup);

  it.each([
    ['waiting to start', {}, '', '0%', 'Update now'],
    ['starting', { installing: true, progress: 0 }, 'Downloading update 0%', '0%', null],
    ['downloading', { installing: true, progress: 0.426 }, 'Downloading update 43%', '43%', null],
    ['downloading, size unknown', { installing: true, progress: null }, 'Downloading update…', '0%', null],
    ['installing', { installing: true, progress: 1 }, 'Installing and restarting…', '100%', null],
    ['failed', { error: 'package does not match its signature' }, 'Update failed. Check your connection and try again.', '0%', 'Try again'],
  ] as const)('%s: status %j, bar %s, button %j', (_, state, status, bar, button) => {
    const screen = show(state);
    expect([screen.status, screen.bar, screen.button?.textContent ?? null]).toEqual([status, bar, button]);
  });

  it('names the version, shows the notes as plain text with their line breaks, and installs on a click', () => {
    const notes = 'Faster rooms\n<img src=x onerror="alert(1)">';
    const screen = show({ available: { version: '0.2.0', notes } }, textsFor('tr'));
    expect(screen.q('h1')?.textContent).toBe('Güncelleme gerekli');
    expect(screen.q('.update-card > p')?.textContent).toBe('Sürüm 0.2.0 hazır. İndirme bitince uygulama yeniden başlayacak.');
    expect(screen.q('.update-notes small.mono')?.textContent).toBe('Yenilikler');
    expect(screen.q('.update-notes p')?.textContent).toBe(notes);
    expect(screen.q('img')).toBeNull();
    fireEvent.click(screen.button!);
    expect(screen.install).toHaveBeenCalledOnce();
  });

  it('offers to go on without the update only after a failed installation, in both languages', () => {
    expect(show({}).buttons).toEqual(['Update now']);
    expect(show({ installing: true, progress: 0.5 }).buttons).toEqual([]);
    const failed = { error: 'the update package does not match its signature' };
    expect(show(failed, textsFor('tr')).buttons).toEqual(['Tekrar dene', 'Güncellemeden devam et']);
    const screen = show(failed);
    expect(screen.buttons).toEqual(['Try again', 'Continue without updating']);
    fireEvent.click(screen.q('button:not(.primary)')!);
    expect([screen.leave.mock.calls.length, screen.install.mock.calls.length]).toEqual([1, 0]);
  });

  it('has no notes block when the update has no notes', () => {
    expect(show({}).q('.update-notes')).toBeNull();
  });
});
