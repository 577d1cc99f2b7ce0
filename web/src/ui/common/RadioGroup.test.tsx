import { cleanup, fireEvent, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { render } from '../testRender';
import { RadioGroup } from './RadioGroup';

afterEach(cleanup);

const OPTIONS = [
  { value: 'dark', label: 'Dark' },
  { value: 'light', label: 'Light' },
] as const;

function Theme({ log }: { log: string[] }) {
  const [value, setValue] = useState<'dark' | 'light'>('dark');
  return <RadioGroup label="Theme" value={value} options={OPTIONS} onChange={(v) => (log.push(v), setValue(v))} />;
}

const radios = () => screen.getAllByRole('radio');
const state = () => radios().map((r) => `${r.textContent} ${r.getAttribute('aria-checked')} ${r.tabIndex}${r === document.activeElement ? ' focused' : ''}`);

describe('a radio group', () => {
  it('is one tab stop on the chosen radio, and the arrow keys move the choice and the focus round it', () => {
    const log: string[] = [];
    render(<Theme log={log} />);
    expect(screen.getByRole('radiogroup', { name: 'Theme' })).toBeTruthy();
    expect(state()).toEqual(['Dark true 0', 'Light false -1']);
    radios()[0]!.focus();
    fireEvent.keyDown(radios()[0]!, { key: 'ArrowRight' });
    expect(state()).toEqual(['Dark false -1', 'Light true 0 focused']);
    fireEvent.keyDown(radios()[1]!, { key: 'ArrowDown' });
    expect(state()).toEqual(['Dark true 0 focused', 'Light false -1']);
    fireEvent.keyDown(radios()[0]!, { key: 'ArrowUp' });
    fireEvent.keyDown(radios()[1]!, { key: 'ArrowLeft' });
    fireEvent.keyDown(radios()[0]!, { key: 'a' });
    expect(state()).toEqual(['Dark true 0 focused', 'Light false -1']);
    fireEvent.click(radios()[1]!);
    expect(log).toEqual(['light', 'dark', 'light', 'dark', 'light']);
  });
});
