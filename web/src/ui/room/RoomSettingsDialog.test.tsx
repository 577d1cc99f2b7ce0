import { act, cleanup, fireEvent } from '@testing-library/react';
import { render } from '../testRender';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fill, textsFor } from '../../i18n';
import type { RoomInfoState } from '../../room/connection/tokenReply';
import type { RoomSurface } from '../../room/useRoomController';
import { RoomSettingsDialog } from './RoomSettingsDialog';
import { testRoom } from './testRoom';

const t = textsFor('en');
afterEach(cleanup);

const q = (selector: string) => document.querySelector<HTMLElement>(selector);
const flush = () => act(async () => {});
const UNTIL = Date.UTC(2027, 2, 1, 12);
const persistentInfo = (change: Partial<RoomInfoState> = {}): RoomInfoState =>
  ({ persistent: true, persistentUntil: UNTIL, max: 0, motd: 'Be kind', audio: {}, sfx: [], banned: ['c-one', 'c-two'], ...change });

function mount(change: Partial<RoomSurface>, result: string | null = null) {
  const room = testRoom({ myRole: 'owner', ...change }, result);
  const calls = { close: vi.fn(), toast: vi.fn(), changed: vi.fn() };
  const view = render(<RoomSettingsDialog room={room} onClose={calls.close} onToast={calls.toast} onChanged={calls.changed} />);
  const rerender = (next: Partial<RoomSurface>) =>
    view.rerender(<RoomSettingsDialog room={{ ...room, ...next }} onClose={calls.close} onToast={calls.toast} onChanged={calls.changed} />);
  return { room, ...calls, rerender };
}

describe('the room settings dialog', () => {
  it('shows a persistent room to its owner: until when, the switch, the message and the bans; loads them once', () => {
    const { room, rerender } = mount({ roomInfo: persistentInfo() });
    const sw = q('.acc-row [role="switch"]')!;
    expect([sw.className, sw.getAttribute('aria-checked'), sw.tabIndex]).toEqual(['switch on', 'true', 0]);
    expect(q('.acc-text')!.textContent).toBe(t.persistentRoom + fill(t.persistentUntil, { d: new Date(UNTIL).toLocaleDateString() }));
    const input = q('.field input') as HTMLInputElement;
    expect([input.value, input.maxLength, input.placeholder, input.disabled, q('.field.locked')]).toEqual(['Be kind', 200, t.motdHint, false, null]);
    expect([...document.querySelectorAll('.ban-list li')].map((li) => li.textContent)).toEqual([`c-one${t.unban}`, `c-two${t.unban}`]);
    rerender({ roomInfo: persistentInfo({ motd: 'Changed elsewhere' }) });
    expect((q('.field input') as HTMLInputElement).value).toBe('Be kind');
    expect(room.loadAdminInfo).toHaveBeenCalledTimes(1);
  });

  it('locks the message and the bans of a room that is not persistent, and loads nothing', () => {
    const { room } = mount({ roomInfo: { ...persistentInfo({ persistent: false, persistentUntil: null }), banned: undefined } });
    expect(q('.acc-text')!.textContent).toBe(t.persistentRoom + t.persistentHint);
    expect([q('[role="switch"]')!.getAttribute('aria-checked'), (q('.field input') as HTMLInputElement).disabled, q('.motd-save')]).toEqual(['false', true, null]);
    expect([...document.querySelectorAll('.field.locked')].map((f) => f.textContent)).toEqual([t.motd, t.bannedTitle + t.bannedPlusHint]);
    expect(room.loadAdminInfo).not.toHaveBeenCalled();
  });

  it('shows an admin the owner-only hint in place of the switch, and no bans as none', () => {
    mount({ myRole: 'admin', roomInfo: persistentInfo({ banned: [] }) });
    expect([q('[role="switch"]'), q('.acc-row .hint-line')!.textContent]).toEqual([null, t.ownerOnly]);
    expect(q('.ban-list')).toBeNull();
    expect(document.body.textContent).toContain(t.bannedNone);
  });

  it('leaves the date out when the room gives no date it can read', () => {
    mount({ roomInfo: persistentInfo({ persistentUntil: 'soon' }) });
    expect(q('.acc-text')!.textContent).toBe(t.persistentRoom + fill(t.persistentUntil, { d: '' }));
  });

  it.each([
    ['a click', (el: HTMLElement) => fireEvent.click(el)],
    ['Enter', (el: HTMLElement) => fireEvent.keyDown(el, { key: 'Enter' })],
    ['Space', (el: HTMLElement) => fireEvent.keyDown(el, { key: ' ' })],
  ])('switches persistence off and on by %s, once while busy', async (_, operate) => {
    for (const [persistent, text] of [[true, t.persistentOff], [false, t.persistentOn]] as const) {
      const { room, toast, changed } = mount({ roomInfo: persistentInfo({ persistent }) });
      const sw = q('[role="switch"]')!;
      operate(sw);
      expect(sw.className).toContain('busy');
      operate(sw);
      await flush();
      expect([vi.mocked(room.setPersistent).mock.calls, toast.mock.calls, changed.mock.calls.length, sw.className.includes('busy')]).toEqual([[[!persistent]], [[text]], 1, false]);
      cleanup();
    }
  });

  it.each([
    ['account_required', t.errAccountRequired], ['persistent_required', t.errPersistentRequired], ['forbidden', t.errForbidden], ['timeout', t.errNetwork],
  ])('shows the text of a refusal (%s) and changes nothing of its own', async (code, text) => {
    const { room, toast, changed } = mount({ roomInfo: persistentInfo() }, code);
    fireEvent.click(q('[role="switch"]')!);
    await flush();
    fireEvent.click(q('.ban-list button')!);
    await flush();
    expect([toast.mock.calls, changed.mock.calls.length, vi.mocked(room.unban).mock.calls]).toEqual([[[text], [text]], 0, [['c-one']]]);
  });

  it('saves a changed message trimmed, and only a changed one', async () => {
    const { room, toast } = mount({ roomInfo: persistentInfo() });
    const save = q('.motd-save') as HTMLButtonElement;
    const input = q('.field input')!;
    expect(save.disabled).toBe(true);
    fireEvent.change(input, { target: { value: '  Be kind ' } });
    expect(save.disabled).toBe(true);
    fireEvent.change(input, { target: { value: ' Be kinder ' } });
    fireEvent.click(save);
    await flush();
    expect([vi.mocked(room.setMotd).mock.calls, toast.mock.calls]).toEqual([[['Be kinder']], [[t.motdSaved]]]);
    fireEvent.click(q('.ban-list li:last-child button')!);
    await flush();
    expect([vi.mocked(room.unban).mock.calls, toast.mock.lastCall]).toEqual([[['c-two']], [t.unbanned]]);
  });

  it('shows the controls hidden in a ban entry, and lifts the entry as it is', async () => {
    const { room } = mount({ roomInfo: persistentInfo({ banned: ['c-\u202Eevil', 'c-\u200Bx'] }) });
    expect([...document.querySelectorAll('.ban-list code')].map((c) => c.textContent)).toEqual(['c-[U+202E]evil', 'c-[U+200B]x']);
    fireEvent.click(document.querySelector('.ban-list li button')!);
    await flush();
    expect(vi.mocked(room.unban).mock.calls).toEqual([['c-\u202Eevil']]);
  });

  it.each([
    ['Escape', () => fireEvent.keyDown(window, { key: 'Escape' })],
    ['the close mark', () => fireEvent.click(q(`.modal-x[title="${t.close}"]`)!)],
    ['the close button', () => fireEvent.click(q('.modal-actions .btn')!)],
    ['the backdrop', () => fireEvent.click(q('.modal-backdrop')!)],
  ])('closes by %s, not by a click on the dialog', (_, close) => {
    const { close: onClose } = mount({ roomInfo: persistentInfo() });
    fireEvent.click(q('.modal h2')!);
    expect(onClose).not.toHaveBeenCalled();
    close();
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
