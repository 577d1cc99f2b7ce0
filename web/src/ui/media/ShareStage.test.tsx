import { act, cleanup, fireEvent } from '@testing-library/react';
import { render } from '../testRender';
import { afterEach, describe, expect, it } from 'vitest';
import { textsFor } from '../../i18n';
import { ShareStage, type StageShare } from './ShareStage';

afterEach(cleanup);
const t = textsFor('en');

/** A track that records which elements it is bound to. */
function track() {
  const bound = new Set<HTMLMediaElement>();
  return { bound, attach: (el: HTMLMediaElement) => (bound.add(el), el), detach: (el: HTMLMediaElement) => (bound.delete(el), el) };
}
const share = (sid: string, name: string, isLocal = false): StageShare & { track: ReturnType<typeof track> } => ({ sid, name, isLocal, track: track() });

function mount(shares: StageShare[]) {
  const view = render(<div className="shell" />);
  const shell = view.container.firstElementChild as HTMLElement;
  const again = (next: StageShare[]) => view.rerender(<div className="shell"><ShareStage shares={next} /></div>);
  again(shares);
  return { view, shell, again };
}

describe('the share stage', () => {
  it.each([[1, 'n1'], [2, 'n2'], [4, 'n4'], [5, 'n4']])('%i shares use %s', (count, n) => {
    const { view } = mount(Array.from({ length: count }, (_, i) => share(`s${i}`, `p${i}`)));
    expect(view.container.querySelector('.share-stage')!.className).toBe(`share-stage ${n}`);
  });

  it('shows muted tiles with their sharers, binds each track while it is shown, and enlarges one on a click', () => {
    const mine = share('s1', 'ada', true);
    const theirs = share('s2', '<b>bo</b>');
    const { view, shell, again } = mount([mine, theirs]);
    expect([...view.container.querySelectorAll('.share-name')].map((n) => n.textContent)).toEqual([' you', ' <b>bo</b>']);
    const videos = [...view.container.querySelectorAll('video')];
    expect(videos.map((v) => v.muted)).toEqual([true, true]);
    expect([mine.track.bound.has(videos[0]!), theirs.track.bound.has(videos[1]!)]).toEqual([true, true]);
    fireEvent.click(view.container.querySelectorAll('.share-tile')[1]!);
    const big = shell.querySelector('.share-overlay video.share-big') as HTMLVideoElement;
    expect([big.muted, theirs.track.bound.size]).toEqual([true, 2]);
    fireEvent.click(shell.querySelector('.share-bar')!);
    expect(shell.querySelector('.share-overlay')).not.toBeNull();
    // The sharer stops: the view goes, and does not come back with a share of the same id.
    act(() => again([mine]));
    expect([shell.querySelector('.share-overlay'), theirs.track.bound.size]).toEqual([null, 0]);
    act(() => again([mine, theirs]));
    expect(shell.querySelector('.share-overlay')).toBeNull();
  });

  it('enlarges a tile from the keyboard and gives the focus back to it when the view closes', () => {
    const { view, shell } = mount([share('s1', 'ada'), share('s2', 'bo')]);
    const tiles = [...view.container.querySelectorAll<HTMLElement>('.share-tile')];
    expect(tiles.map((tile) => [tile.getAttribute('role'), tile.tabIndex])).toEqual([['button', 0], ['button', 0]]);
    for (const key of ['Enter', ' ']) {
      tiles[1]!.focus();
      fireEvent.keyDown(tiles[1]!, { key });
      expect(shell.querySelector('.share-overlay'), key).not.toBeNull();
      expect(document.activeElement, key).toBe(view.getByTitle(t.close));
      fireEvent.keyDown(document, { key: 'Escape' });
      expect(shell.querySelector('.share-overlay'), key).toBeNull();
      expect(document.activeElement, key).toBe(tiles[1]);
    }
  });

  it('closes the enlarged view by its button or a click beside the bar', () => {
    const { view, shell } = mount([share('s1', 'ada')]);
    const enlarge = () => fireEvent.click(view.container.querySelector('.share-tile')!);
    enlarge();
    fireEvent.click(view.getByTitle(t.close));
    expect(shell.querySelector('.share-overlay')).toBeNull();
    enlarge();
    fireEvent.click(shell.querySelector('.share-overlay')!);
    expect(shell.querySelector('.share-overlay')).toBeNull();
  });
});
