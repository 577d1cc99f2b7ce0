import { useEffect, useState, type MouseEvent } from 'react';
import { shellBridge, type ShellBridge } from '../../desktop/bridge';
import * as win from '../../desktop/window';
import { Icon } from '../look/Icon';
import { MASCOT_PICTURE } from '../look/pictures';
import './frame.css';

export interface TitleBarProps {
  close: string;
  minimize: string;
  maximize: string;
}

const TITLEBAR_CLASS = 'has-titlebar';

/** Whether the window is maximised, asked at mount and again after every resize of the window. */
function useMaximized(bridge: ShellBridge): boolean {
  const [maximized, setMaximized] = useState(false);
  useEffect(() => {
    let live = true;
    // Answers may come back out of order: only the latest question's counts.
    let asked = 0;
    const ask = () => {
      const mine = ++asked;
      void win.isMaximized(bridge).then((m) => {
        if (live && mine === asked) setMaximized(m);
      });
    };
    ask();
    const subscribed = win.onResized(bridge, ask);
    return () => {
      live = false;
      // Also when the subscription is still being made: it ends as soon as it exists.
      void subscribed.then((unlisten) => unlisten());
    };
  }, [bridge]);
  return maximized;
}

const onButtons = (e: MouseEvent) => (e.target as Element).closest('.tb-btns') !== null;

/** The desktop window's own title bar: a drag region with the window buttons. */
export function TitleBar({ bridge, ...texts }: TitleBarProps & { bridge?: ShellBridge | null }) {
  const [pageBridge] = useState(() => (bridge === undefined ? shellBridge() : null));
  const used = bridge === undefined ? pageBridge : bridge;
  return used ? <WindowTitleBar {...texts} bridge={used} /> : null;
}

function WindowTitleBar({ close, minimize, maximize, bridge }: TitleBarProps & { bridge: ShellBridge }) {
  useEffect(() => {
    const root = document.documentElement;
    root.classList.add(TITLEBAR_CLASS);
    return () => root.classList.remove(TITLEBAR_CLASS);
  }, []);
  const maximized = useMaximized(bridge);

  // The shell moves the window only once the pointer has moved with the button held, so the
  // second click of a double click still reaches the page.
  const press = (e: MouseEvent) => {
    if (e.button === 0 && !onButtons(e)) void win.startDragging(bridge);
  };
  const doubleClick = (e: MouseEvent) => {
    if (!onButtons(e)) void win.toggleMaximize(bridge);
  };

  return (
    <div className="titlebar" onMouseDown={press} onDoubleClick={doubleClick}>
      <img className="tb-logo" src={MASCOT_PICTURE} alt="" draggable={false} />
      <span className="tb-name">Parlune</span>
      <div className="tb-btns">
        <button type="button" className="tb-btn" title={minimize} aria-label={minimize} onClick={() => void win.minimize(bridge)}>
          <Icon name="minimise" />
        </button>
        <button type="button" className="tb-btn" title={maximize} aria-label={maximize} onClick={() => void win.toggleMaximize(bridge)}>
          <Icon name="maximise" />
          {maximized && <span className="tb-restore" />}
        </button>
        <button type="button" className="tb-btn close" title={close} aria-label={close} onClick={() => void win.close(bridge)}>
          <Icon name="close" />
        </button>
      </div>
    </div>
  );
}
