import { act, cleanup, fireEvent } from '@testing-library/react';
import { render } from '../testRender';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// The gate itself runs in an audio worklet; here only its threshold and its level reports.
const gate = vi.hoisted(() => ({ db: -48, set: [] as number[], listeners: new Set<(level: number, open: boolean) => void>() }));
vi.mock('../../voice/noiseGate', async () => ({
  levelToDb: (await import('../../voice/gateLevels')).levelToDb,
  getGateDb: () => gate.db,
  setGateDb: (db: number) => void gate.set.push(db),
  onGateLevel: (listener: (level: number, open: boolean) => void) => {
    gate.listeners.add(listener);
    return () => gate.listeners.delete(listener);
  },
}));
const { NoiseGateRow } = await import('./NoiseGateRow');

beforeEach(() => {
  gate.set = [];
});
afterEach(cleanup);

const slider = () => document.querySelector<HTMLInputElement>('.gate-slider input[type="range"]')!;
const offBox = () => document.querySelector<HTMLInputElement>('.gate-off input[type="checkbox"]')!;
const marker = () => document.querySelector<HTMLElement>('.gate-meter > b');
const fill = () => document.querySelector<HTMLElement>('.gate-meter > i')!.style.width;
const report = (level: number, open: boolean) => act(() => gate.listeners.forEach((l) => l(level, open)));

describe('the noise-gate row', () => {
  it('puts the marker at the threshold and moves the meter with the reported level', () => {
    gate.db = -45;
    render(<NoiseGateRow />);
    expect([slider().value, slider().disabled, marker()?.style.left, fill()]).toEqual(['-45', false, '50%', '0%']);
    report(10 ** (-10 / 20), true);
    expect([fill(), document.querySelector('.gate-meter')!.className]).toEqual(['100%', 'gate-meter open']);
    report(10 ** (-80 / 20), false);
    expect([fill(), document.querySelector('.gate-meter')!.className]).toEqual(['0%', 'gate-meter']);
    fireEvent.change(slider(), { target: { value: '-30' } });
    expect([gate.set, marker()?.style.left]).toEqual([[-30], '80%']);
  });

  it('turns the gate off at −100 and on again at −48, whatever it was before', () => {
    gate.db = -33;
    render(<NoiseGateRow />);
    fireEvent.click(offBox());
    expect([offBox().checked, slider().disabled, slider().value, marker()]).toEqual([true, true, '-70', null]);
    fireEvent.click(offBox());
    expect([offBox().checked, slider().value]).toEqual([false, '-48']);
    expect(gate.set).toEqual([-100, -48]);
  });

  it('starts off for a stored threshold at or below −100 and stops listening when it goes', () => {
    gate.db = -120;
    const { unmount } = render(<NoiseGateRow />);
    expect([offBox().checked, slider().disabled]).toEqual([true, true]);
    expect(gate.listeners.size).toBe(1);
    unmount();
    expect(gate.listeners.size).toBe(0);
  });
});
