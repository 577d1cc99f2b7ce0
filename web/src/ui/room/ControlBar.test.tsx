import { cleanup, fireEvent } from '@testing-library/react';
import { render } from '../testRender';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { textsFor } from '../../i18n';
import type { RoomSurface } from '../../room/useRoomController';
import { testEffects } from '../media/testEffects';
import { ControlBar } from './ControlBar';
import { peer, testRoom } from './testRoom';

const t = textsFor('en');
afterEach(cleanup);

const q = (selector: string) => document.querySelector<HTMLElement>(selector);
const all = (selector: string) => [...document.querySelectorAll<HTMLElement>(selector)];
function mount(change: Partial<RoomSurface> = {}) {
  const room = testRoom(change);
  render(<ControlBar room={room} onToast={vi.fn()} effects={testEffects()} />);
  return { room };
}
const device = (deviceId: string, label: string) => ({ deviceId, label }) as MediaDeviceInfo;

describe('the control bar', () => {
  it('shows each control in its state, in order', () => {
    const shown = (change: Partial<RoomSurface>) => {
      mount(change);
      // The effects menu is a panel of its own; only its place is checked here.
      const got = [...q('.controls')!.children].map((e) =>
        e.className === 'effects' ? 'effects' : `${e.className}|${e.textContent}|${e.getAttribute('title') ?? e.firstElementChild?.getAttribute('title') ?? ''}`);
      cleanup();
      return got;
    };
    expect(shown({})).toEqual([
      `ctl-split on|${t.micOn}|`, `ctl-split on|${t.headphonesOn}|`, `btn compact|${t.pttOff}|${t.pttOff}`,
      `btn compact on|${t.noiseOn}|${t.noiseOn}`, 'effects', `btn compact|${t.shareScreen}|${t.shareScreen}`, 'spacer||', 'ctl-sep||', `btn danger|${t.leave}|`,
    ]);
    expect(shown({ micOn: false, deafened: true, pttEnabled: true, pttKey: 'F9', pttHeld: true, noise: false, peers: [peer({ sharing: true })] })).toEqual([
      `ctl-split danger-soft|${t.micOffLabel}|PTT: F9`, `ctl-split danger-soft|${t.headphonesOff}|`, `btn compact on|${t.pttOn}● F9|${t.pttOn}`,
      `btn|${t.setKey}|`, `btn compact|${t.noiseOff}|${t.noiseOff}`, 'effects', `btn compact on|${t.shareStop}|${t.shareStop}`, 'spacer||', 'ctl-sep||', `btn danger|${t.leave}|`,
    ]);
  });

  it('calls the room for each control', () => {
    const { room } = mount({ pttEnabled: false, noise: true });
    for (const label of [t.micOn, t.headphonesOn, t.pttOff, t.noiseOn, t.shareScreen, t.leave]) fireEvent.click([...all('.controls .btn')].find((b) => b.textContent === label)!);
    expect([room.toggleMic, room.toggleDeafen, room.toggleShare, room.leave].map((f) => vi.mocked(f).mock.calls.length)).toEqual([1, 1, 1, 1]);
    expect([vi.mocked(room.setPttEnabled).mock.calls, vi.mocked(room.setNoise).mock.calls]).toEqual([[[true]], [[false]]]);
  });

  it.each([
    ['says that sharing could not start', 'errShare', ['Screen sharing could not start.']],
    ['says nothing when the share started, stopped or was cancelled', null, []],
  ] as const)('%s', async (_, failed, toasts) => {
    const onToast = vi.fn();
    const room = testRoom({ toggleShare: vi.fn(async () => failed) });
    render(<ControlBar room={room} onToast={onToast} effects={testEffects()} />);
    fireEvent.click(q(`.controls [title="${t.shareScreen}"]`)!);
    // Whatever the share answered has been handled once its promise has settled.
    await vi.mocked(room.toggleShare).mock.results[0]!.value;
    await Promise.resolve();
    expect(onToast.mock.calls.map((c) => c[0])).toEqual(toasts);
  });

  it('lists the devices under the default, marks the chosen one, and picks', () => {
    const outputs = [device('default', 'Default'), device('', ''), device('s1', ''), device('s2', 'Desk speakers')];
    const { room } = mount({ devices: { inputs: [device('m1', 'Headset mic')], outputs }, speakerId: 's2' });
    fireEvent.click(q(`.caret[title="${t.speakerDevice}"]`)!);
    expect(room.refreshDevices).toHaveBeenCalledTimes(1);
    const menu = q('.ctl-split .menu.up')!;
    expect([...menu.children].map((e) => `${e.className}|${e.textContent}`)).toEqual([
      `menu-title|${t.speakerDevice}`, `|${t.systemDefault}`, `|${t.speakerDevice} 1`, 'on|Desk speakers',
    ]);
    fireEvent.click(menu.children[2]!);
    expect([vi.mocked(room.setSpeaker).mock.calls, q('.menu.up')]).toEqual([[['s1']], null]);

    fireEvent.click(q(`.caret[title="${t.micDevice}"]`)!);
    expect([...q('.menu.up')!.children].map((e) => `${e.className}|${e.textContent}`)).toEqual([`menu-title|${t.micDevice}`, `on|${t.systemDefault}`, '|Headset mic']);
    fireEvent.click(q('.menu.up .menu-title')!);
    expect(q('.menu.up')).not.toBeNull();
    fireEvent.click(q(`.caret[title="${t.micDevice}"]`)!);
    expect(q('.menu.up')).toBeNull();
    fireEvent.click(q(`.caret[title="${t.micDevice}"]`)!);
    fireEvent.click(q(`.caret[title="${t.speakerDevice}"]`)!);
    expect(q('.menu.up .menu-title')!.textContent).toBe(t.speakerDevice);
    fireEvent.click(document.body);
    expect(q('.menu.up')).toBeNull();
  });

  it('waits for a push-to-talk key, passing over keys without a name', () => {
    const { room } = mount({ pttEnabled: true });
    const keyButton = () => all('.controls > .btn').find((b) => b.textContent === t.setKey || b.textContent === t.pressKey)!;
    const press = (code: string, key = code) => fireEvent.keyDown(document.body, { code, key });
    fireEvent.click(keyButton());
    expect(keyButton().className).toBe('btn listening');
    for (const code of ['Enter', 'ArrowUp', 'ArrowLeft', 'MetaLeft']) expect(press(code)).toBe(false);
    expect([keyButton().textContent, vi.mocked(room.setPttKey).mock.calls]).toEqual([t.pressKey, []]);
    press('Escape');
    expect([keyButton().textContent, vi.mocked(room.setPttKey).mock.calls]).toEqual([t.setKey, []]);
    expect(press('F9')).toBe(true);
    for (const [code, key, name] of [['F9', 'F9', 'F9'], ['ShiftLeft', 'Shift', 'Shift'], ['KeyQ', 'q', 'Q']]) {
      fireEvent.click(keyButton());
      press(code!, key);
      expect([keyButton().textContent, vi.mocked(room.setPttKey).mock.lastCall]).toEqual([t.setKey, [name]]);
    }
    fireEvent.click(keyButton());
    fireEvent.click(keyButton());
    press('F10');
    expect(room.setPttKey).toHaveBeenCalledTimes(3);
  });

  it('stops waiting for a key when the bar goes', () => {
    const { room } = mount({ pttEnabled: true });
    fireEvent.click(all('.controls > .btn').find((b) => b.textContent === t.setKey)!);
    cleanup();
    expect(fireEvent.keyDown(document.body, { code: 'F9', key: 'F9' })).toBe(true);
    expect(room.setPttKey).not.toHaveBeenCalled();
  });
});
