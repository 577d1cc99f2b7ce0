import { cleanup, render } from '@testing-library/react';
import { useRef } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useFitToParent } from './useFitToParent';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function Fitted() {
  const root = useRef<HTMLDivElement>(null);
  useFitToParent(root, []);
  return <div ref={root} className="fitted" />;
}

describe('fitting the home screen to its parent', () => {
  it.each([
    [349, '1'],
    [350, '0.600'],
  ])('fits again %i ms after a change: zoom %s', (ms, zoom) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    // A parent of 508 px, with 8 px of slack 500 px of room, and content that fits when first drawn.
    const parent = document.createElement('div');
    Object.defineProperty(parent, 'clientHeight', { value: 508 });
    document.body.append(parent);
    let height = 0;
    const { container } = render(<Fitted />, { container: parent });
    const fitted = container.querySelector<HTMLElement>('.fitted')!;
    Object.defineProperty(fitted, 'scrollHeight', { get: () => height });
    // Drawn before the pictures and fonts were in, the content grows to 1,000 px afterwards.
    height = 1_000;
    vi.advanceTimersByTime(ms);
    expect(fitted.style.zoom).toBe(zoom);
  });
});
