import { cleanup, fireEvent } from '@testing-library/react';
import { render } from '../testRender';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { textsFor } from '../../i18n';
import { ScreenBoundary } from './ScreenBoundary';

afterEach(cleanup);
beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => {}));
const t = textsFor('en');

/** A screen that fails to draw while `broken.now` is set. */
const broken = { now: true };
function Motd({ motd }: { motd: unknown }) {
  if (broken.now) return <p>{(motd as string).trim()}</p>;
  return <p>motd shown</p>;
}

describe('a screen that fails to draw', () => {
  it('leaves the frame beside it, reports the fault as an error and draws again on "Try again"', () => {
    broken.now = true;
    const report = vi.fn();
    const view = render(
      <div>
        <nav>frame</nav>
        <ScreenBoundary report={report} context="screen room">
          <Motd motd={5} />
        </ScreenBoundary>
      </div>,
    );
    expect(view.getByText('frame')).toBeTruthy();
    expect(view.getByRole('alert').textContent).toContain(t.screenFailed);
    expect(report).toHaveBeenCalledWith('error', expect.stringMatching(/^TypeError: .*trim/), expect.objectContaining({ context: 'screen room', stack: expect.any(String) }));
    expect(view.queryByRole('button', { name: t.goHome }), 'no home on a screen that has no other').toBeNull();

    broken.now = false;
    fireEvent.click(view.getByRole('button', { name: t.retry }));
    expect(view.getByText('motd shown')).toBeTruthy();
    expect(view.queryByRole('alert')).toBeNull();
  });

  it('goes home when asked, and draws the screen afresh then', () => {
    broken.now = true;
    const onHome = vi.fn(() => (broken.now = false));
    const view = render(
      <ScreenBoundary report={() => {}} context="screen dm" onHome={onHome}>
        <Motd motd={{}} />
      </ScreenBoundary>,
    );
    fireEvent.click(view.getByRole('button', { name: t.goHome }));
    expect(onHome).toHaveBeenCalledOnce();
    expect(view.getByText('motd shown')).toBeTruthy();
  });
});
