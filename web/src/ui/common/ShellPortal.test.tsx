import { cleanup } from '@testing-library/react';
import { render } from '../testRender';
import { afterEach, describe, expect, it } from 'vitest';
import { ShellPortal } from './ShellPortal';

afterEach(cleanup);

describe('the shell portal', () => {
  it('renders into the first root grid, else into the body', () => {
    render(<ShellPortal><i id="alone" /></ShellPortal>);
    expect(document.getElementById('alone')?.parentElement).toBe(document.body);
    cleanup();
    render(
      <div className="shell" id="first">
        <div className="shell" id="inner" />
      </div>,
    );
    render(<ShellPortal><i id="later" /></ShellPortal>);
    expect(document.getElementById('later')?.parentElement?.id).toBe('first');
  });
});
