import { describe, expect, it } from 'vitest';
import { fakeBridge } from './testBridge';
import * as win from './window';

describe('window operations', () => {
  it.each([
    [win.minimize, 'plugin:window|minimize'],
    [win.toggleMaximize, 'plugin:window|toggle_maximize'],
    [win.close, 'plugin:window|close'],
    [win.startDragging, 'plugin:window|start_dragging'],
  ])('%o sends %s', async (operation, command) => {
    const fake = fakeBridge();
    await operation(fake.bridge);
    expect(fake.names()).toEqual([command]);
  });

  it('reads whether the window is maximised, refusing an answer that is no boolean', async () => {
    const fake = fakeBridge();
    fake.on('plugin:window|is_maximized', () => true);
    expect(await win.isMaximized(fake.bridge)).toBe(true);
    fake.on('plugin:window|is_maximized', () => 'yes');
    await expect(win.isMaximized(fake.bridge)).rejects.toThrow('the shell gave no answer');
  });

  it('hears every resize until the subscription ends', async () => {
    const fake = fakeBridge();
    let resizes = 0;
    const unlisten = await win.onResized(fake.bridge, () => resizes++);
    fake.emit(win.RESIZED_EVENT, { width: 800, height: 600 });
    fake.emit(win.RESIZED_EVENT, { width: 1280, height: 820 });
    await unlisten();
    fake.emit(win.RESIZED_EVENT, { width: 800, height: 600 });
    expect([resizes, fake.listenerCount(win.RESIZED_EVENT), fake.openChannels()]).toEqual([2, 0, 0]);
  });
});
